// The CAS plug-in as the host loads it: exports, start-up with its integrity
// check, a whole import, unload and load again.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entrypoints.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "platform/loader.h"
#include "refrecord.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Loads the built plug-in through the platform loader and reaches it only by its exported names,
// as a host would. The library keeps its own state from load to unload, while the tests observe it
// from outside through the scripted front end, the heap counters and the settings file. Every load
// therefore needs a matching FreeLibrary before blocks are counted or a fresh start is expected.
// The integrity check runs during loading, so the front end must be in place before LoadLibrary is
// called.
const std::string PluginPath = std::string(BIN_DIR) + "/libcasfilter.so";

class CasPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ini_ = dir_ + "/refimport.ini";
    WriteFile(ini_, "");
    previous_ = platform::SetFrontEnd(&frontEnd_);
  }
  void TearDown() override {
    platform::SetFrontEnd(previous_);
    // A heap failure set by a test would otherwise reach the tests that run after it.
    platform::HeapFailNever();
  }
  template <typename F>
  static F Entry(platform::ModuleHandle module, const char* name) {
    return reinterpret_cast<F>(platform::GetProcAddress(module, name));
  }
  // A copy of the plug-in, changed by edit.
  std::string Copy(void (*edit)(std::string& bytes)) {
    // The edit works on bytes in memory and the result goes to a new file, so the built plug-in
    // stays as it is for the other tests.
    std::string bytes = ReadFile(PluginPath);
    edit(bytes);
    const std::string path = dir_ + "/libcasfilter-copy.so";
    WriteFile(path, bytes);
    return path;
  }

  TempDir temp_{"cas-plugin"};
  std::string dir_;
  std::string ini_;
  platform::ScriptedFrontEnd frontEnd_{{}};
  platform::FrontEnd* previous_ = nullptr;
};

using CasRecord = RefRecordOf<CasSlotCount>;

struct Imported {
  int status;
  int kind;
  std::string title;
  std::string journal;
};

// The 13-byte blocks make the input arrive in many refills. Title and journal are copied before
// the next call reuses the record, and a null slot, as after a failed allocation, is taken as an
// empty text. The loop ends with the first status other than LoadMore, or after 20 records.
std::vector<Imported> Import(platform::ModuleHandle module, const std::string& data, const std::string& ini) {
  const auto loadRef = reinterpret_cast<LoadRefFunc>(platform::GetProcAddress(module, "LOADREF"));
  MemoryStream stream(data, 13);
  std::vector<Imported> out;
  do {
    const auto* record = static_cast<const CasRecord*>(loadRef(1, &stream.Record(), ini.c_str()));
    out.push_back({record->LoadStatus, record->RefKind, record->Slot(3) ? record->Slot(3) : "",
                   record->Slot(4) ? record->Slot(4) : ""});
  } while (out.back().status == LoadMore && out.size() < 20);
  return out;
}

TEST_F(CasPluginTest, ExportsTheEntryPointsOnly) {
  platform::ModuleHandle module = platform::LoadLibrary(PluginPath, nullptr);
  ASSERT_NE(module, nullptr);
  for (const char* name : {"WHOAMI", "GETSPECS", "LOADREF", "OPTS", "WEP", "LIBENTRY"})
    EXPECT_NE(platform::GetProcAddress(module, name), nullptr) << name;
  // These names exist inside the library but must stay hidden, so that the host cannot bind to
  // them.
  for (const char* name : {"PendingIoError", "RefRecord", "_Z14ParseFieldLinev", "CasOptions", "HeapError"})
    EXPECT_EQ(platform::GetProcAddress(module, name), nullptr) << name;
  EXPECT_STREQ(Entry<WhoAmIFunc>(module, "WHOAMI")(), "Chemical Abstracts format");
  // The block is a row of descriptions and file masks, each ended by a NUL. The literal's own
  // closing NUL adds the empty string that ends the list, and sizeof counts it.
  static const char specs[] =
      "CAS text file (*.CA) \0*.CA\0STN Express   (*.TRN)\0*.TRN\0All files     (*.*)  \0*.*\0";
  const char* block = Entry<GetSpecsFunc>(module, "GETSPECS")();
  // Both sides are built with an explicit length, because a comparison as C strings would stop at
  // the first NUL.
  EXPECT_EQ(std::string(block, sizeof specs), std::string(specs, sizeof specs));
  EXPECT_TRUE(frontEnd_.Shown().empty()) << "the stamp of the built file matches";
  platform::FreeLibrary(module);
}

TEST_F(CasPluginTest, ImportsBothFormatsAndGivesEveryBlockBack) {
  // The count is taken before loading, so blocks that the library allocates while it starts are
  // included in the balance checked after unloading.
  const std::int64_t baseline = platform::GetHeapStats().blocksInUse;
  platform::ModuleHandle module = platform::LoadLibrary(PluginPath, nullptr);
  ASSERT_NE(module, nullptr);
  const auto ca = Import(module, ReadFixture("cas/sample.CA"), ini_);
  ASSERT_EQ(ca.size(), 3u);
  EXPECT_EQ(ca[0].status, LoadMore);
  EXPECT_EQ(ca[0].kind, KindArticle);
  EXPECT_EQ(ca[0].title, "Shape-selective alkylation of toluene over modified zeolite catalysts ");
  EXPECT_EQ(ca[0].journal, "J. Catal.");
  EXPECT_EQ(ca[1].kind, KindBook);
  EXPECT_EQ(ca[1].journal, "Handbook of Molecular Sieves");
  EXPECT_EQ(ca[2].status, LoadLast);
  EXPECT_EQ(ca[2].kind, KindOther);
  const auto trn = Import(module, ReadFixture("cas/stn-sample.TRN"), ini_);
  ASSERT_EQ(trn.size(), 2u);
  EXPECT_EQ(trn[0].title, "Synth\xe8se de z\xe9olithes ");
  EXPECT_EQ(trn[1].status, LoadLast);
  Entry<OptsFunc>(module, "OPTS")(1, ini_.c_str());
  // The settings file was empty, so OPTS appends the section and writes the word 0.
  EXPECT_EQ(ReadFile(ini_), "\r\n[CA]\r\nOpts=0\r\n");
  EXPECT_EQ(Entry<WepFunc>(module, "WEP")(platform::WEP_SYSTEM_EXIT), 1);
  platform::FreeLibrary(module);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline);
}

TEST_F(CasPluginTest, LoadingAgainStartsAfresh) {
  platform::ModuleHandle module = platform::LoadLibrary(PluginPath, nullptr);
  // The failure begins only after the library has loaded, so it strikes the import and not the
  // start-up.
  platform::HeapFailFrom(1);
  EXPECT_EQ(Import(module, ReadFixture("cas/sample.CA"), ini_).back().status, LoadNone);
  ASSERT_EQ(frontEnd_.Shown().size(), 1u);
  EXPECT_EQ(frontEnd_.Shown()[0].caption, "Out of memory!");
  platform::FreeLibrary(module);
  // The heap has to work again before the second load. The three records that follow show that the
  // failure remembered by the first load ended with its unloading.
  platform::HeapFailNever();
  module = platform::LoadLibrary(PluginPath, nullptr);
  EXPECT_EQ(Import(module, ReadFixture("cas/sample.CA"), ini_).size(), 3u);
  // The count is still the one box from the first load, so the second import raised none.
  EXPECT_EQ(frontEnd_.Shown().size(), 1u);
  platform::FreeLibrary(module);
}

// Overwriting one byte of the name text keeps the file's length but breaks its stamp, which gives
// error 3. Cutting off the last eight bytes removes the stamp and gives error 2. Answering yes
// lets the load finish. With the default answer the child must exit with 0 inside LoadLibrary; a
// load that returned would reach the exit with 50 and fail the test.
TEST_F(CasPluginTest, AChangedFileIsReportedAtStartup) {
  struct Case {
    const char* name;
    void (*edit)(std::string&);
    const char* text;
  };
  const Case cases[] = {
      {"a changed byte",
       [](std::string& bytes) { bytes[bytes.find("Chemical Abstracts format")] = 'X'; },
       "Error 3 ($3) in casfilter.CheckIntegrity. Continue?"},
      {"no stamp", [](std::string& bytes) { bytes.resize(bytes.size() - 8); },
       "Error 2 ($2) in casfilter.CheckIntegrity. Continue?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = Copy(c.edit);
    platform::ScriptedFrontEnd yes({"y"});
    platform::SetFrontEnd(&yes);
    platform::ModuleHandle module = platform::LoadLibrary(copy, nullptr);
    ASSERT_NE(module, nullptr) << "Yes goes on loading";
    ASSERT_EQ(yes.Shown().size(), 1u);
    EXPECT_EQ(yes.Shown()[0].text, c.text);
    EXPECT_EQ(yes.Shown()[0].caption, "Overseer");
    platform::FreeLibrary(module);
    // The scripted front end is local to this pass of the loop, so the platform must stop pointing
    // to it before it is destroyed.
    platform::SetFrontEnd(&frontEnd_);
    // No, the default answer, halts the process.
    EXPECT_EXIT(
        {
          platform::ScriptedFrontEnd no({"Enter"});
          platform::SetFrontEnd(&no);
          platform::LoadLibrary(copy, nullptr);
          std::exit(50);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
