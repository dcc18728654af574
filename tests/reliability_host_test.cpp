// refimport with settings files nobody checked: what cannot serve as the
// settings file is refused before any filter runs, with the path, the reason
// and what to do; a link planted in a shared folder is not followed; a failed
// save or rewrite is said in words, and the file stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RefimportHostileSettings, ADirectoryAsTheSettingsFileIsNamedAndNothingRuns) {
  char name[] = "/tmp/refimport-settings-XXXXXX";
  const std::string dir = mkdtemp(name);
  const std::string settings = dir + "/refimport.ini";
  fs::create_directory(settings);
  for (const char* input : {"catalysis.CA", "zeolites.isi"}) {
    const RunResult r =
        RunRefimport({"--settings", settings, "-f", "raw", std::string(EXAMPLES_DIR) + "/" + input});
    EXPECT_EQ(r.status, 2) << input;
    EXPECT_EQ(r.out, "") << input;
    EXPECT_NE(r.err.find("the settings file " + settings + " is a directory; name a regular file with --settings"),
              std::string::npos)
        << r.err;
  }
  const RunResult options = RunRefimport({"options", "--filter", "cas", "--settings", settings});
  EXPECT_EQ(options.status, 2);
  EXPECT_TRUE(fs::is_directory(settings));
  EXPECT_TRUE(fs::is_empty(settings));
  fs::remove_all(dir);
}

class RefimportSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/refimport-settings-XXXXXX";
    dir_ = mkdtemp(name);
    chmod(dir_.c_str(), 0755);  // the unprivileged runs below must reach it
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string Example(const char* name) { return std::string(EXAMPLES_DIR) + "/" + name; }
  // refimport run as the user 65534 (only where the test runs as root).
  static RunResult RunAsNobody(const std::vector<std::string>& args) {
    return RunShell("setpriv --reuid=65534 --regid=65534 --clear-groups " + RefimportCommand(args));
  }
  static bool CanChangeUser() { return geteuid() == 0 && HaveProgram("setpriv"); }

  std::string dir_;
};

TEST_F(RefimportSettings, WhatCannotServeIsRefusedBeforeAnyFilterRuns) {
  struct Case {
    const char* name;
    std::string settings;
    std::vector<std::string> command;
    std::string message;
  };
  const std::string missing = dir_ + "/none/refimport.ini";
  const std::vector<Case> cases = {
      {"a device for an import", "/dev/null", {"-f", "raw", Example("catalysis.CA")},
       "the settings file /dev/null is a character device; name a regular file with --settings"},
      {"a device for the options", "/dev/null", {"options", "--filter", "isi", "--keys", "Enter"},
       "the settings file /dev/null is a character device"},
      {"a missing folder", missing, {"options", "--filter", "cas", "--keys", "Enter"},
       "the settings file " + missing + " cannot be used: cannot reach " + dir_ + "/none: No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.command;
    args.insert(args.begin() + (args[0] == "options" ? 1 : 0), {"--settings", c.settings});
    const RunResult r = RunRefimport(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_FALSE(fs::exists(dir_ + "/none"));
}

TEST_F(RefimportSettings, TheDefaultFolderIsCreatedWhenMissing) {
  const std::string config = dir_ + "/config/deeper";
  const RunResult r =
      RunShell("XDG_CONFIG_HOME=" + ShellQuote(config) + " " + RefimportCommand({"-q", "-f", "raw", Example("zeolites.isi")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(config + "/refimport.ini"));
}

TEST_F(RefimportSettings, AnUnreadableFileOrAFolderThatCannotBeWrittenIsSaid) {
  if (!CanChangeUser()) GTEST_SKIP() << "needs root and setpriv to run as another user";
  const std::string secret = dir_ + "/secret.ini";
  WriteFile(secret, "[CA]\r\nOpts=1\r\n");
  chmod(secret.c_str(), 0600);
  const RunResult unreadable = RunAsNobody({"--settings", secret, "-f", "raw", Example("catalysis.CA")});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.err.find("cannot read the settings file " + secret + ": Permission denied; give yourself read"),
            std::string::npos)
      << unreadable.err;

  const std::string shared = dir_ + "/readable.ini";  // in a folder only root may write to
  WriteFile(shared, "[CA]\r\nOpts=1\r\n");
  chmod(shared.c_str(), 0644);
  const RunResult options = RunAsNobody({"options", "--filter", "cas", "--settings", shared, "--keys", "Enter"});
  EXPECT_EQ(options.status, 2);
  EXPECT_NE(options.err.find("cannot write in the folder " + dir_ + " of the settings file " + shared), std::string::npos)
      << options.err;
  EXPECT_EQ(RunAsNobody({"--settings", shared, "-q", "-f", "raw", Example("catalysis.CA")}).status, 0);
  EXPECT_EQ(ReadFile(shared), "[CA]\r\nOpts=1\r\n");
}

// The victim's own settings file behind a link that another user planted in
// a shared sticky folder: neither filter's options touch it.
TEST_F(RefimportSettings, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (!CanChangeUser()) GTEST_SKIP() << "needs root and setpriv to act as two users";
  const std::string shared = dir_ + "/shared", home = dir_ + "/home";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  fs::create_directory(home);
  ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  const std::string keys = home + "/authorized_keys", link = shared + "/team.ini";
  const std::string content = "ssh-ed25519 AAAA victim@host\n";
  WriteFile(keys, content);
  ASSERT_EQ(chown(keys.c_str(), 65534, 65534), 0);
  fs::create_symlink(keys, link);
  ASSERT_EQ(lchown(link.c_str(), 4242, 4242), 0);
  for (const char* filter : {"cas", "isi"}) {
    SCOPED_TRACE(filter);
    const RunResult r = RunAsNobody({"options", "--filter", filter, "--settings", link, "--keys", "Enter"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("refusing to follow the symbolic link " + link + ": it lies in " + shared), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(keys), content);
  }
  EXPECT_EQ(RunRefimport({"options", "--filter", "cas", "--settings", link, "--keys", "Enter"}).status, 2);  // root too
  EXPECT_EQ(ReadFile(keys), content);
  EXPECT_EQ(NamesIn(home), std::vector<std::string>{"authorized_keys"});
}

// A rewrite or a save that fails on a full disk (a file-size limit stands in
// for it): the CAS stop keeps its text and code and the host adds the cause;
// the ISI filter shows the cause in a box and refimport exits 1. The file
// stays as it was, with nothing beside it.
TEST_F(RefimportSettings, AFailedRewriteOrSaveIsSaidWithTheFileAndTheReason) {
  const std::string ini = dir_ + "/refimport.ini";
  const std::string old = "[CA]\r\nOpts=1\r\n" + std::string(4000, 'x') + "\r\n[BIDS]\r\nOpts=7\r\n";
  struct Case {
    const char* filter;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"cas", 101, "Runtime error 101 at "},
      {"isi", 1, "[BIDS Import options] The options could not be stored in the settings file: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    WriteFile(ini, old);
    // dash counts the limit in blocks of 512 bytes: the old file does not fit
    const RunResult r = RunShell("trap '' XFSZ; ulimit -f 2; " +
                                 RefimportCommand({"options", "--filter", c.filter, "--settings", ini, "--keys", "Enter"}));
    EXPECT_EQ(r.status, c.status);
    const std::size_t said = r.err.find(c.said);
    const std::size_t cause = r.err.find("cannot write the new version of " + ini + ": File too large");
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_NE(cause, std::string::npos) << r.err;
    EXPECT_LT(said, cause) << r.err;
    EXPECT_EQ(ReadFile(ini), old);
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
  }
}

}  // namespace
