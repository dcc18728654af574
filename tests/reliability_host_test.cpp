// refimport under failures and hostile paths: settings files nobody checked
// (refused before any filter runs with the path, the reason and what to do;
// a link planted in a shared folder not followed; a failed save or rewrite
// said in words, the file as it was), every operation of the output failing
// or killed in turn, real devices and a real file system running full, and
// paths the system refuses.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(RefimportHostileSettings, ADirectoryAsTheSettingsFileIsNamedAndNothingRuns) {
  const TempDir temp("refimport-settings");
  const std::string& dir = temp.Path();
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
}

// Every example 25 times: a few blocks of output in every format.
std::vector<std::string> ManyInputs() {
  std::vector<std::string> files;
  for (int i = 0; i < 25; ++i)
    for (const char* name : {"catalysis.CA", "zeolites.isi", "mesoporous.TRN", "polymers.isi"})
      files.push_back(std::string(EXAMPLES_DIR) + "/" + name);
  return files;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A killed command shows as 128 + the signal.
bool Killed(const RunResult& r) { return r.status == 128 + SIGKILL; }

class OutputFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    log_ = dir_ + ".log";
    ini_ = dir_ + ".ini";
    WriteFile(ini_, "");
    chmod(ini_.c_str(), 0644);
  }
  void TearDown() override {
    std::remove(log_.c_str());
    std::remove(ini_.c_str());
  }

  // refimport_faults with the plan: the n-th output operation failing, or
  // the process killed just before it (0: neither).
  RunResult RunFaulty(const std::vector<std::string>& args, int failAt, int killAt, bool logged = false) const {
    std::string command = "REFIMPORT_FAULT_AT=" + std::to_string(failAt) +
                          " REFIMPORT_KILL_AT=" + std::to_string(killAt) +
                          (logged ? " REFIMPORT_FAULT_LOG=" + ShellQuote(log_) : std::string()) + " " +
                          ShellQuote(std::string(BIN_DIR) + "/refimport_faults");
    for (const std::string& a : args) command += ' ' + ShellQuote(a);
    // Not the shell's last command, so that the shell that reports a kill
    // writes to the run's own standard error.
    return RunShell(command + "; exit $?");
  }

  // The operations of a run without faults, one letter each.
  std::string OperationsOf(const std::vector<std::string>& args) const {
    std::remove(log_.c_str());
    const RunResult dry = RunFaulty(args, 0, 0, true);
    EXPECT_EQ(dry.status, 0) << dry.err;
    const std::string ops = ReadFile(log_);
    std::remove(log_.c_str());
    return ops;
  }

  std::vector<std::string> Args(const std::string& format, const std::string& out) const {
    std::vector<std::string> args = {"-q", "--settings", ini_, "-f", format};
    if (!out.empty()) args.insert(args.end(), {"-o", out});
    for (const std::string& file : ManyInputs()) args.push_back(file);
    return args;
  }

  TempDir temp_{"refimport-output"};
  std::string dir_, log_, ini_;
};

// What the run says when an operation fails (C create, W write, K commit,
// X close), as the fault plan makes it fail.
std::string ReasonFor(char op) {
  return op == 'W' ? "No space left on device" : op == 'C' ? "Read-only file system" : "Input/output error";
}

TEST_F(OutputFailureTest, EveryOperationOfAReplacedFileFailingOrKilledLeavesTheOldFile) {
  const std::string out = dir_ + "/refs.out";
  const std::string old = "the references of last week\n";
  int points = 0;
  int killed = 0;
  for (const std::string format : {"raw", "ris", "bibtex", "csl-json", "text"}) {
    WriteFile(out, old);
    const std::vector<std::string> args = Args(format, out);
    const std::string ops = OperationsOf(args);
    const std::string fresh = ReadFile(out);
    ASSERT_NE(fresh, old);
    // One creation, a few blocks, one commit.
    EXPECT_TRUE(ops.size() >= 4 && ops.starts_with("CWW") && ops.ends_with("WK")) << format << ": " << ops;
    points += static_cast<int>(ops.size());
    for (int n = 1; n <= static_cast<int>(ops.size()); ++n) {
      const std::string at = format + ", operation " + std::to_string(n) + " of " + ops;
      WriteFile(out, old);
      const RunResult failed = RunFaulty(args, n, 0);
      EXPECT_EQ(failed.status, 1) << at << "\n" << failed.err;
      EXPECT_NE(failed.err.find("refimport: cannot write " + out + ": " + ReasonFor(ops[n - 1]) +
                                "; it is left as it was\n"),
                std::string::npos)
          << at << "\n" << failed.err;
      EXPECT_EQ(ReadFile(out), old) << at;
      EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"refs.out"}) << at;

      WriteFile(out, old);
      const RunResult kill = RunFaulty(args, 0, n);
      EXPECT_TRUE(Killed(kill)) << at << ": status " << kill.status;
      ++killed;
      const std::string left = ReadFile(out);
      EXPECT_TRUE(left == old || left == fresh) << at << ": " << left.size() << " bytes";
      EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"refs.out"}) << at;
    }
  }
  std::printf("[ fault points ] refimport -o: %d output operations, each failing and each killed (%d kills)\n",
              points, killed);
}

// Standard output and a device are written directly; each write and the
// close is checked, and a failure is the end of the run with exit status 1.
TEST_F(OutputFailureTest, EveryWriteAndTheCloseOfADirectOutputCanFail) {
  int points = 0;
  for (const auto& [out, name] : std::vector<std::pair<std::string, std::string>>{
           {"", "standard output"}, {"/dev/null", "/dev/null"}}) {
    const std::vector<std::string> args = Args("raw", out);
    const std::string ops = OperationsOf(args);
    EXPECT_TRUE(ops.size() >= 3 && ops.starts_with("WW") && ops.ends_with("WX")) << name << ": " << ops;
    points += static_cast<int>(ops.size());
    for (int n = 1; n <= static_cast<int>(ops.size()); ++n) {
      const RunResult r = RunFaulty(args, n, 0);
      EXPECT_EQ(r.status, 1) << name << ", operation " << n << " of " << ops;
      EXPECT_NE(r.err.find("refimport: cannot write " + name + ": " + ReasonFor(ops[n - 1]) + "\n"),
                std::string::npos)
          << r.err;
    }
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::printf("[ fault points ] refimport to standard output and /dev/null: %d operations, each failing\n", points);
}

// The kernel's own failures: a device that is always full, a file size
// limit (SIGXFSZ ignored) and a reader that went away (SIGPIPE ignored).
TEST_F(OutputFailureTest, TheSystemsWriteFailuresEndTheRunWithItsReason) {
  const std::string out = dir_ + "/refs.bib";
  std::string inputs;
  for (const std::string& file : ManyInputs()) inputs += " " + ShellQuote(file);
  const std::string refimport = RefimportCommand({"-q", "--settings", ini_, "-f", "raw"});
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {refimport + inputs + " >/dev/full", "cannot write standard output: No space left on device"},
      {refimport + " -o /dev/full" + inputs, "cannot write /dev/full: No space left on device"},
      {"ulimit -f 40; trap '' XFSZ; " + refimport + " -o " + ShellQuote(out) + inputs,
       "cannot write " + out + ": File too large; it is left as it was"},
      {"trap '' PIPE; { " + refimport + inputs + "; echo \"status $?\" >&2; } | head -c 10 >/dev/null; exit 1",
       "cannot write standard output: Broken pipe"},
  };
  for (const auto& c : cases) {
    WriteFile(out, "old\n");
    const RunResult r = RunShell(c.command);
    EXPECT_EQ(r.status, 1) << c.command;
    EXPECT_NE(r.err.find("refimport: " + c.message + "\n"), std::string::npos) << c.command << "\n" << r.err;
    if (c.command.find("head") != std::string::npos) {
      EXPECT_NE(r.err.find("status 1\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(out), "old\n") << c.command;
    EXPECT_EQ(NamesIn(dir_), std::vector<std::string>{"refs.bib"}) << c.command;
  }
}

// A small tmpfs of its own, mounted in a user and mount namespace, runs
// full in the middle of the output.
TEST_F(OutputFailureTest, ARealFileSystemRunningFullKeepsTheOldFile) {
  if (!HaveProgram("unshare") || std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user and mount namespaces here: the full file system is not tried";
  const std::string out = dir_ + "/refs.bib";
  std::string inputs;
  for (const std::string& file : ManyInputs()) inputs += " " + ShellQuote(file);
  const std::string refimport = RefimportCommand({"-q", "--settings", ini_, "-f", "bibtex"});
  const std::string script = "mount -t tmpfs -o size=64k refimport-full " + ShellQuote(dir_) + " || exit 99; " +
                             "printf 'old\\n' >" + ShellQuote(out) + "; " + refimport + " -o " + ShellQuote(out) +
                             inputs + "; echo \"file $?\"; " + refimport + inputs + " >" + ShellQuote(dir_) +
                             "/all.bib; echo \"stdout $?\"; rm " + ShellQuote(dir_) + "/all.bib; cat " +
                             ShellQuote(out) + "; ls -A " + ShellQuote(dir_);
  const RunResult r = RunShell("unshare -rm sh -c " + ShellQuote(script));
  ASSERT_NE(r.status, 99) << r.err;
  EXPECT_EQ(r.out, "file 1\nstdout 1\nold\nrefs.bib\n") << r.err;
  EXPECT_NE(r.err.find("refimport: cannot write " + out + ": No space left on device; it is left as it was\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("refimport: cannot write standard output: No space left on device\n"), std::string::npos)
      << r.err;
}

// Paths that the system refuses to look at are named with its reason: the
// output failing is status 1, a filter that cannot be used a usage error.

// The prefix that runs a command as the user 65534.
const std::string AsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Whether the test, as root, can run this build's refimport as the user 65534:
// not where the build lies below a folder that only root may enter.
bool NobodyCanRunRefimport() {
  static const bool can =
      geteuid() == 0 && HaveProgram("setpriv") && RunShell(AsNobody + RefimportCommand({"--version"})).status == 0;
  return can;
}

TEST_F(OutputFailureTest, PathsTheSystemRefusesAreNamedWithTheReason) {
  const std::string loop = dir_ + "/loop";
  fs::create_symlink("loop", loop);
  const std::string locked = dir_ + "/locked";
  fs::create_directory(locked);
  chmod(locked.c_str(), 0);
  chmod(dir_.c_str(), 0755);
  std::string longPath = dir_;
  while (longPath.size() < 4200) longPath += "/" + std::string(200, 'd');
  // As root, the locked folder is tried as an unprivileged user.
  const bool root = geteuid() == 0;
  const bool canDrop = root && NobodyCanRunRefimport();
  const struct {
    std::string option, path, reason;
    int status;
    bool unprivileged;
  } cases[] = {
      {"-o", loop + "/refs.bib", "Too many levels of symbolic links", 1, false},
      {"-o", longPath + "/refs.bib", "File name too long", 1, false},
      {"-o", locked + "/refs.bib", "Permission denied", 1, true},
      {"--filter", loop + "/libcasfilter.so", "Too many levels of symbolic links", 2, false},
      {"--filter", longPath + "/libcasfilter.so", "File name too long", 2, false},
      {"--filter", locked + "/libcasfilter.so", "Permission denied", 2, true},
  };
  for (const auto& c : cases) {
    if (c.unprivileged && root && !canDrop) {
      std::printf("[ skipped ] %s in a folder without search permission: refimport cannot run as another user here\n",
                  c.option.c_str());
      continue;
    }
    std::string command = RefimportCommand({"-q", "--settings", ini_, c.option, c.path,
                                            std::string(EXAMPLES_DIR) + "/catalysis.CA"});
    if (c.unprivileged && root) command = AsNobody + command;
    const RunResult r = RunShell(command);
    EXPECT_EQ(r.status, c.status) << c.option << " " << c.reason << "\n" << r.err;
    const std::string said = c.option == "-o" ? "cannot write " : "cannot use the filter ";
    EXPECT_NE(r.err.find("refimport: " + said + c.path + ": " + c.reason + "\n"), std::string::npos)
        << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
  }
  chmod(locked.c_str(), 0755);
}

class RefimportSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    chmod(dir_.c_str(), 0755);  // the unprivileged runs below must reach it
  }
  static std::string Example(const char* name) { return std::string(EXAMPLES_DIR) + "/" + name; }
  // refimport run as the user 65534 (only where the test runs as root).
  static RunResult RunAsNobody(const std::vector<std::string>& args) {
    return RunShell(AsNobody + RefimportCommand(args));
  }
  static bool CanChangeUser() { return NobodyCanRunRefimport(); }

  TempDir temp_{"refimport-settings"};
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
  if (!CanChangeUser()) GTEST_SKIP() << "needs root, setpriv and a build that another user may run";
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
  if (!CanChangeUser()) GTEST_SKIP() << "needs root, setpriv and a build that another user may run";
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
