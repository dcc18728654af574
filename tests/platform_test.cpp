// The platform layer's services.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstring>

#include <iterator>
#include <string>
#include <vector>

#include "platform/chars.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "platform/loader.h"
#include "platform/profile.h"
#include "support/fixtures.h"

// Exercises services of the platform layer: integers read from profile files, the letters of
// Windows-1252, the heap with failures on demand, message boxes and the module loader. Much of
// this is state of the whole process, so tests put back what they set, be it the heap's failure
// mode, the front end or the table of built-in modules. The loader tests compare the order of
// starts and unloads in loaderEvents, which the plug-in file fills through LoaderTestEvents and
// the built-in module from its own entries.
std::vector<std::string> loaderEvents;
// C linkage and default visibility let a shared library loaded at run time find the function under
// its plain name, provided the program exports its symbols.
extern "C" __attribute__((visibility("default"))) void LoaderTestEvents(const char* event) {
  loaderEvents.push_back(event);
}

namespace {

using platform::GetPrivateProfileInt;

TEST(Profile, GetPrivateProfileIntFindsTheValue) {
  // An array and not a pointer to a literal, because mkstemp writes the final name into it. Only
  // the name is needed, so the descriptor is closed at once.
  char name[] = "/tmp/profile-XXXXXX";
  close(mkstemp(name));
  WriteFile(name,
            "; comment\r\n[First]\r\nOpts=1\r\n  [ Bids ]  \r\n  OPTS  =  42abc \r\nempty=\r\n"
            "neg=-5\r\nlarge=65535\r\n[Last]\nx=9");
  struct Case {
    const char* section;
    const char* key;
    unsigned expected;
  };
  // The default of 7 is given only when the section or key is missing. A key without a value gives
  // 0, as does the negative -5, and 42abc gives 42 because reading stops at the first character
  // that is no digit. The last line has no line end and is still read.
  const std::vector<Case> cases = {
      {"BIDS", "Opts", 42}, {"bids", "opts", 42}, {"First", "Opts", 1},  {"BIDS", "empty", 0},
      {"BIDS", "neg", 0},   {"BIDS", "large", 65535}, {"BIDS", "missing", 7}, {"None", "Opts", 7},
      {"Last", "x", 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 7, name), c.expected) << c.section << "." << c.key;
  EXPECT_EQ(GetPrivateProfileInt("BIDS", "Opts", 7, "/nonexistent/file.ini"), 7u);
  std::remove(name);
}

TEST(Chars, IsCharAlphaKnowsTheLettersOfWindows1252) {
  std::string letters;
  for (int c = 0; c < 256; ++c)
    if (platform::IsCharAlpha(static_cast<std::uint8_t>(c))) letters += static_cast<char>(c);
  // The parts are the 52 ASCII letters, 11 letters from 0x80 to 0xBF, and 62 from 0xC0 to 0xFF,
  // which are 64 codes less the signs 0xD7 and 0xF7.
  EXPECT_EQ(letters.size(), 52u + 11u + 62u);
  for (int c : {0xD7, 0xF7, int('0'), int(' '), 0x80, 0xA0}) EXPECT_FALSE(platform::IsCharAlpha(c)) << c;
  for (int c : {0x8A, 0x9F, 0xAA, 0xB5, 0xBA, 0xC0, 0xDF, 0xFF}) EXPECT_TRUE(platform::IsCharAlpha(c)) << c;
}

TEST(Heap, RequestsFailAsTheTestAsks) {
  // Counted from this call on, and for one request only: the second fails and the third succeeds
  // again.
  platform::HeapFailNth(2);
  void* a = platform::HeapRequest(10);
  void* b = platform::HeapRequest(10);
  void* c = platform::HeapRequest(10);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  // Starts a new count. From the second request on each one fails, until the mode is changed.
  platform::HeapFailFrom(2);
  void* d = platform::HeapRequest(1);
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(platform::HeapRequest(1), nullptr);
  EXPECT_EQ(platform::HeapRequest(1), nullptr);
  // The failure of b is not included, so setting a failure mode also starts this number again from
  // 0.
  EXPECT_EQ(platform::GetHeapStats().failures, 2u);
  const auto inUse = platform::GetHeapStats().blocksInUse;
  // Only the three requests that succeeded are released. The count of blocks falls by one for
  // each, although a and c are given back with a smaller size than the 10 asked for.
  for (void* p : {a, c, d}) platform::HeapRelease(p, 1);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, inUse - 3);
  platform::HeapFailNever();
}

// A released block may serve a later request: it must then hold the whole
// size asked for, whatever size it had before, even when it was released with
// a smaller size than it was requested with. A block held all along keeps the
// heap from emptying its cache between the steps.
TEST(Heap, AReleasedBlockServesALaterRequestInFull) {
  struct Case {
    std::size_t requested, releasedAs, requestedAgain;
  };
  // In {40, 20, 32} a block of 40 bytes comes back as one of 20, and the next request must still
  // get 32 usable bytes. Other cases sit around powers of two, such as 1023 followed by 1024,
  // where a block released just before may be one byte too small.
  const Case cases[] = {
      {0, 0, 15},          {1, 1, 16},          {15, 15, 16},        {16, 16, 1},
      {16, 16, 31},        {17, 17, 32},        {40, 20, 32},        {1000, 1000, 1023},
      {1023, 1023, 1024},  {1024, 1024, 1025},  {8192, 8192, 8192},
  };
  void* held = platform::HeapRequest(8);
  ASSERT_NE(held, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requested << " released as " << c.releasedAs << ", then "
                                    << c.requestedAgain);
    void* first = platform::HeapRequest(c.requested);
    // A request for 0 bytes must answer a block too, since null stands for failure.
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAA, c.requested);
    platform::HeapRelease(first, c.releasedAs);
    // Taken between the release and the next request, so the differences below belong to that
    // single request. The bytes in use must grow by the size asked for, even if the block that
    // serves it is larger.
    const platform::HeapStats before = platform::GetHeapStats();
    void* again = platform::HeapRequest(c.requestedAgain);
    ASSERT_NE(again, nullptr);
    // malloc_usable_size may only be asked about blocks that came from malloc, so this line relies
    // on the heap handing out such blocks unshifted.
    EXPECT_GE(malloc_usable_size(again), c.requestedAgain);
    std::memset(again, 0x55, c.requestedAgain);  // all of it is ours
    const platform::HeapStats after = platform::GetHeapStats();
    EXPECT_EQ(after.requests, before.requests + 1);
    EXPECT_EQ(after.blocksInUse, before.blocksInUse + 1);
    EXPECT_EQ(after.bytesInUse, before.bytesInUse + static_cast<std::int64_t>(c.requestedAgain));
    platform::HeapRelease(again, c.requestedAgain);
  }
  // A request that a released block could serve still fails when the test
  // asks for it.
  platform::HeapRelease(platform::HeapRequest(16), 16);
  platform::HeapFailNth(1);
  EXPECT_EQ(platform::HeapRequest(16), nullptr);
  EXPECT_EQ(platform::GetHeapStats().failures, 1u);
  platform::HeapFailNever();
  platform::HeapRelease(held, 8);
}

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_KNOWS_REQUESTED_SIZES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test of the feature stands in an #if of its own, because a preprocessor that does not know
// __has_feature could not parse it even behind a defined().
#define HEAP_KNOWS_REQUESTED_SIZES 1
#endif
#endif
#ifdef HEAP_KNOWS_REQUESTED_SIZES
// Built with the sanitizer, a release that claims more than was requested
// stops the run: elsewhere it would put the block in a class it is too small for.
TEST(HeapDeathTest, AReleaseClaimingMoreThanWasRequestedStops) {
  EXPECT_DEATH(platform::HeapRelease(platform::HeapRequest(20), 40), "a block of 20 bytes released as 40");
}
#endif

TEST(MessageBoxes, DefaultsAndScriptedAnswers) {
  using namespace platform;
  EXPECT_EQ(DefaultMessageAnswer(MB_OK), IDOK);
  EXPECT_EQ(DefaultMessageAnswer(MB_YESNO), IDYES);
  // MB_DEFBUTTON2 moves the default from Yes, the first button, to No.
  EXPECT_EQ(DefaultMessageAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);

  struct Case {
    const char* keys;
    unsigned style;
    int answer;
  };
  // Tab moves from Yes to No and Shift+Tab back again, while Enter and Space press the button that
  // has the focus. Escape answers a box with only OK, but a yes/no box ignores it, so "Escape Y"
  // is decided by the Y. When no keys are left, the default button is the answer.
  const std::vector<Case> cases = {
      {"Enter", MB_YESNO | MB_DEFBUTTON2, IDNO}, {"y", MB_YESNO | MB_DEFBUTTON2, IDYES},
      {"Tab Enter", MB_YESNO, IDNO},             {"Escape", MB_OK, IDOK},
      {"Escape Y", MB_YESNO, IDYES},             {"", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"Shift+Tab Space", MB_YESNO | MB_DEFBUTTON2, IDYES},
  };
  for (const Case& c : cases) {
    ScriptedFrontEnd scripted(ScriptedFrontEnd::ParseKeys(c.keys));
    FrontEnd* previous = SetFrontEnd(&scripted);
    EXPECT_EQ(MessageBox(0, "text", "caption", c.style), c.answer) << c.keys;
    // The platform holds a pointer to a local object, so the previous front end must be back
    // before scripted goes out of scope. The ASSERT, which may return early, therefore comes after
    // this line.
    SetFrontEnd(previous);
    ASSERT_EQ(scripted.Shown().size(), 1u);
    EXPECT_EQ(scripted.Shown()[0].caption, "caption");
  }
  ScriptedFrontEnd scripted({});
  FrontEnd* previous = SetFrontEnd(&scripted);
  // Without a caption the box gets the default one, which the check below reads from the record of
  // shown boxes.
  MessageBox(0, "text", nullptr, MB_OK);
  SetFrontEnd(previous);
  EXPECT_EQ(scripted.Shown()[0].caption, DefaultMessageCaption);
}

TEST(Loader, StartsOnceCountsUsesAndCallsWepAtTheLastUnload) {
  loaderEvents.clear();
  std::string error;
  platform::ModuleHandle first = platform::LoadLibrary(LOADER_TEST_PLUGIN, &error);
  ASSERT_NE(first, nullptr) << error;
  platform::ModuleHandle second = platform::LoadLibrary(LOADER_TEST_PLUGIN, &error);
  // A second load of the same path answers the same handle and only raises the use count, so the
  // log holds a single start.
  EXPECT_EQ(first, second);
  EXPECT_EQ(platform::ModuleUseCount(first), 2);
  EXPECT_NE(platform::GetProcAddress(first, "WEP"), nullptr);
  EXPECT_EQ(platform::GetProcAddress(first, "NOSUCHENTRY"), nullptr);
  platform::FreeLibrary(second);
  // One use is left, so WEP must not have been called yet.
  EXPECT_EQ(loaderEvents, std::vector<std::string>{"start"});
  platform::FreeLibrary(first);
  EXPECT_EQ(loaderEvents, (std::vector<std::string>{"start", "wep-free"}));

  // The count had fallen to 0, so this load has to run the startup again.
  platform::ModuleHandle again = platform::LoadLibrary(LOADER_TEST_PLUGIN, &error);
  ASSERT_NE(again, nullptr) << error;
  platform::FreeLibrary(again);
  EXPECT_EQ(loaderEvents, (std::vector<std::string>{"start", "wep-free", "start", "wep-free"}));
}

// A plug-in linked into the test program, as the web build links its filters.
int BuiltinStartup(platform::ModuleHandle) {
  loaderEvents.push_back("builtin-start");
  return 1;
}
std::uint16_t BuiltinWep(std::uint16_t exitType) {
  // Another exit type is logged under another name, so a wrong argument from the loader shows up
  // in the comparison of events.
  loaderEvents.push_back(exitType == platform::WEP_FREE_DLL ? "builtin-wep-free" : "builtin-wep-other");
  return 1;
}
// Entries are kept as plain addresses and found by name. Whoever calls one must cast it back to
// the exact type it has here.
const platform::BuiltinExport BuiltinExports[] = {
    {platform::StartupEntryName, reinterpret_cast<void*>(&BuiltinStartup)},
    {"WEP", reinterpret_cast<void*>(&BuiltinWep)},
};
// Has no startup entry, without which LoadLibrary must refuse the module.
const platform::BuiltinExport NoStartupExports[] = {{"WEP", reinterpret_cast<void*>(&BuiltinWep)}};
// LOADER_TEST_PLUGIN is also the path of a real file. Its entry here lets the test see that the
// table is asked first.
const platform::BuiltinModule BuiltinTable[] = {
    {"/builtin/libtest.so", BuiltinExports, std::size(BuiltinExports)},
    {LOADER_TEST_PLUGIN, BuiltinExports, std::size(BuiltinExports)},
    {"/builtin/nostart.so", NoStartupExports, std::size(NoStartupExports)},
};

TEST(Loader, ABuiltinModuleLoadsAsAFileDoesAndComesBeforeAFileOfItsPath) {
  platform::SetBuiltinModules(BuiltinTable, std::size(BuiltinTable));
  for (const char* path : {"/builtin/libtest.so", LOADER_TEST_PLUGIN}) {
    loaderEvents.clear();
    std::string error;
    platform::ModuleHandle first = platform::LoadLibrary(path, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(platform::LoadLibrary(path, &error), first);
    EXPECT_EQ(platform::ModuleUseCount(first), 2);
    EXPECT_EQ(platform::ModuleFileName(first), path);
    // The address is that of the function in this program, which proves that the built-in module
    // was taken and not the file.
    EXPECT_EQ(platform::GetProcAddress(first, "WEP"), reinterpret_cast<void*>(&BuiltinWep));
    EXPECT_EQ(platform::GetProcAddress(first, "NOSUCHENTRY"), nullptr);
    platform::FreeLibrary(first);
    EXPECT_EQ(loaderEvents, std::vector<std::string>{"builtin-start"});
    platform::FreeLibrary(first);
    platform::ModuleHandle again = platform::LoadLibrary(path, &error);
    ASSERT_NE(again, nullptr) << error;
    platform::FreeLibrary(again);
    EXPECT_EQ(loaderEvents, (std::vector<std::string>{"builtin-start", "builtin-wep-free", "builtin-start",
                                                      "builtin-wep-free"}))
        << path;
  }
  std::string error;
  EXPECT_EQ(platform::LoadLibrary("/builtin/nostart.so", &error), nullptr);
  EXPECT_NE(error.find(platform::StartupEntryName), std::string::npos) << error;
  // Takes the table away again, as it would otherwise hide the plug-in file from later loads.
  platform::SetBuiltinModules(nullptr, 0);

  // Without the table the file of that path is loaded again.
  loaderEvents.clear();
  platform::ModuleHandle file = platform::LoadLibrary(LOADER_TEST_PLUGIN, &error);
  ASSERT_NE(file, nullptr) << error;
  platform::FreeLibrary(file);
  // The event without the "builtin-" prefix can only come from the file.
  EXPECT_EQ(loaderEvents.front(), "start");
}

TEST(Loader, AFileThatIsNoPluginIsRefused) {
  std::string error;
  EXPECT_EQ(platform::LoadLibrary("/nonexistent/lib.so", &error), nullptr);
  EXPECT_FALSE(error.empty());
  // Unlike the path above, this one names a fixture with import data, which the dynamic loader
  // cannot open as a library.
  EXPECT_EQ(platform::LoadLibrary(FixturePath("isi/zeolites.isi"), &error), nullptr);
}

}  // namespace
