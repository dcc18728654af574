// Which plug-ins refimport loads: the bundled filters by name in any case, any
// other only by a path with a "/", and only from a file that no one else may
// change; and the libraries they all need come only from beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "plugin.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class PluginChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ini_ = TempSettings("");
  }
  void TearDown() override { std::remove(ini_.c_str()); }
  // refimport run in the test's folder.
  RunResult RunHere(const std::vector<std::string>& args) {
    return RunShell("cd " + ShellQuote(dir_) + " && " + RefimportCommand(args));
  }
  // A copy of the ISI plug-in in the test's folder.
  std::string CopyOfIsi(const std::string& name, fs::perms perms) {
    const std::string copy = dir_ + "/" + name;
    fs::copy_file(std::string(BIN_DIR) + "/libisifilter.so", copy);
    fs::permissions(copy, perms);
    return copy;
  }

  TempDir temp_{"refimport-plugin"};
  std::string dir_;
  std::string ini_;
};

TEST_F(PluginChoice, ABareWordIsABundledFilterOrAUsageError) {
  // Files in the current folder by those names are never loaded.
  for (const char* name : {"Cas", "ISI", "myfilter"}) CopyOfIsi(name, fs::perms(0755));
  struct Case {
    const char* filter;
    const char* input;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"Cas", "cas/sample.CA", 0, "references"},
      {"ISI", "isi/zeolites.isi", 0, "references"},
      {"myfilter", "isi/zeolites.isi", 2, "there is no filter 'myfilter': give cas, isi or the path of a plug-in"},
      {"./myfilter", "isi/zeolites.isi", 0, "references"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunHere({"--settings", ini_, "--filter", c.filter, "-f", "ris", FixturePath(c.input)});
    EXPECT_EQ(r.status, c.status) << c.filter << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.filter << ": " << r.err;
  }
  const RunResult options = RunHere({"options", "--filter", "myfilter", "--settings", ini_});
  EXPECT_EQ(options.status, 2) << options.err;
  EXPECT_NE(options.err.find("cas, isi"), std::string::npos) << options.err;
}

TEST_F(PluginChoice, APluginThatOthersMayChangeIsRefused) {
  struct Case {
    const char* name;
    fs::perms perms;
    uid_t owner;  // -1: the test's own
    gid_t group;  // -1: as created
    const char* refusal;  // "" for a plug-in that loads
  };
  const uid_t own = static_cast<uid_t>(-1);
  const gid_t asCreated = static_cast<gid_t>(-1);
  std::vector<Case> cases = {
      {"mine", fs::perms(0755), own, asCreated, ""},
      {"writable by all", fs::perms(0757), own, asCreated, "may be changed by anyone (mode 0757)"},
  };
  // Another owner or group takes the rights of root to set up.
  if (geteuid() == 0) {
    cases.push_back({"another user's", fs::perms(0755), 54321, asCreated, "belongs to another user (uid 54321)"});
    cases.push_back({"writable by a group", fs::perms(0775), own, 54321, "may be changed by its group (mode 0775)"});
    cases.push_back({"root's, read-only", fs::perms(0555), 0, 0, ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string copy = CopyOfIsi(std::string("lib-") + std::to_string(&c - cases.data()) + ".so", c.perms);
    ASSERT_EQ(lchown(copy.c_str(), c.owner, c.group), 0);
    fs::permissions(copy, c.perms);  // chown clears set-id bits only, but keep it exact
    std::string error;
    const auto plugin = FilterPlugin::Load(copy, error);
    if (c.refusal[0] == '\0') {
      EXPECT_TRUE(plugin) << error;
    } else {
      EXPECT_FALSE(plugin);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
  // As refimport says it.
  const std::string open = CopyOfIsi("libopen.so", fs::perms(0666));
  const RunResult r = RunHere({"--settings", ini_, "--filter", open, FixturePath("isi/zeolites.isi")});
  EXPECT_EQ(r.status, 2);  // a filter named that cannot be used
  EXPECT_NE(r.err.find("cannot load the filter " + open + ": the file may be changed by anyone"), std::string::npos)
      << r.err;
}

// The run path of each program and library that is installed: entries
// relative to the file's own folder ($ORIGIN) and none empty, since an empty
// entry is the current folder.
std::vector<std::string> RunPath(const std::string& file) {
  const RunResult r = RunShell("readelf -d " + ShellQuote(file));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> entries;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos) continue;
    const std::size_t open = line.find('['), close = line.rfind(']');
    std::istringstream path(line.substr(open + 1, close - open - 1));
    for (std::string entry; std::getline(path, entry, ':');) entries.push_back(entry);
    if (line[close - 1] == ':') entries.push_back("");
  }
  return entries;
}

void ExpectOnlyOwnFolders(const std::string& file) {
  for (const std::string& entry : RunPath(file))
    EXPECT_TRUE(entry.starts_with("$ORIGIN")) << file << " has the run path entry '" << entry << "'";
}

TEST(RunPath, TheBuildTreeLoadsLibrariesOnlyFromItsOwnFolders) {
  if (!HaveProgram("readelf")) GTEST_SKIP() << "readelf is not installed";
  for (const char* file : {"refimport", "libcasfilter.so", "libisifilter.so", "librefplatform.so"})
    ExpectOnlyOwnFolders(std::string(BIN_DIR) + "/" + file);
}

TEST(RunPath, TheInstalledProgramFindsItsLibraryAndFilters) {
  if (!HaveProgram("readelf")) GTEST_SKIP() << "readelf is not installed";
  const TempDir temp("refimport-install");
  const std::string& prefix = temp.Path();
  const RunResult install =
      RunShell(ShellQuote(CMAKE_COMMAND) + " --install " + ShellQuote(BUILD_DIR) + " --prefix " + ShellQuote(prefix));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  ExpectOnlyOwnFolders(prefix + "/bin/refimport");
  const RunResult filters = RunShell(ShellQuote(prefix + "/bin/refimport") + " filters");
  EXPECT_EQ(filters.status, 0) << filters.err;
  for (const char* plugin : {"/refimport/libcasfilter.so)", "/refimport/libisifilter.so)"})
    EXPECT_NE(filters.out.find(plugin), std::string::npos) << filters.out;
  EXPECT_EQ(filters.out.find(BIN_DIR), std::string::npos) << "nothing of the build tree\n" << filters.out;
}

}  // namespace
