// FileReplacement: what a replaced file keeps, and that a failure, a signal or
// a kill leaves the old file byte for byte and nothing beside it.
#include "platform/replace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileops.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileOp;
using platform::FileReplacement;

// The hook of a test: counts the operations and fails the n-th one, or
// answers EOPNOTSUPP for every unnamed file to force the named temporary.
struct Faults {
  // Operations seen since Start. The first one is number 1, so a failAt of 0 makes none fail.
  static inline int counted = 0;
  static inline int failAt = 0;
  static inline bool noUnnamed = false;
  static inline std::vector<FileOp> ops;
  static int Hook(FileOp op) {
    // Answered before the operation is recorded, so refused unnamed files take no number. The
    // count and the list stay in step: operation n is always ops[n - 1].
    if (noUnnamed && op == FileOp::CreateUnnamed) return EOPNOTSUPP;
    ops.push_back(op);
    // The count is raised before it is compared: with failAt 2 the first call answers 0 and the
    // second an error. Writes get another error code than the rest, which lets a test check that
    // the message gives the true reason.
    return ++counted == failAt ? (op == FileOp::Write ? ENOSPC : EIO) : 0;
  }
  // The counters are static and run on across replacements, so a test that wants to number the
  // operations of one replacement calls Start right before it.
  static void Start(bool fallback, int fail = 0) {
    counted = 0;
    failAt = fail;
    noUnnamed = fallback;
    ops.clear();
    platform::SetFileOpHook(&Hook);
  }
  static void Stop() { platform::SetFileOpHook(nullptr); }
};

class Replace : public ::testing::TestWithParam<bool> {  // param: the named fallback
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    Faults::Start(GetParam());
  }
  void TearDown() override { Faults::Stop(); }
  std::string Path(const std::string& name = "out.txt") const { return (dir_ / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes content as the new version of path in two pieces.
  static bool Replace2(const std::string& path, const std::string& content, std::string& error) {
    FileReplacement file;
    const std::size_t half = content.size() / 2;
    // The chain stops at the first step that fails, so error keeps that step's message and Commit
    // is not reached after a failed write. An uncommitted file is then left to the destructor.
    // "new content" has 11 bytes and is written as 5 and 6.
    return file.Begin(path, error) && file.Write(content.data(), half, error) &&
           file.Write(content.data() + half, content.size() - half, error) && file.Commit(error);
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    // The mask drops the file type and keeps the permissions together with the set-user-ID,
    // set-group-ID and sticky bits.
    return info.st_mode & 07777;
  }

  TempDir temp_{"replace"};
  fs::path dir_;
};

TEST_P(Replace, ReplacesTheFileAndKeepsItsMode) {
  WriteFile(Path(), "old");
  chmod(Path().c_str(), 0640);
  std::string error;
  ASSERT_TRUE(Replace2(Path(), "the new content", error)) << error;
  EXPECT_EQ(ReadFile(Path()), "the new content");
  EXPECT_EQ(ModeOf(Path()), 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

TEST_P(Replace, ANewFileGetsTheUsualModeLessTheUmask) {
  for (const mode_t mask : {022u, 077u, 002u}) {
    const mode_t before = umask(mask);
    std::string error;
    const std::string path = Path("new" + std::to_string(mask));
    // EXPECT and not ASSERT: an early return would skip the next line and leave the changed umask,
    // which holds for the whole process, to later tests.
    EXPECT_TRUE(Replace2(path, "x", error)) << error;
    umask(before);
    // For the mask 077 this is 0666 & ~077 = 0600, for 002 it is 0664.
    EXPECT_EQ(ModeOf(path), 0666u & ~mask);
  }
}

TEST_P(Replace, KeepsTheOwnerAndGroupWhereTheUserMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  WriteFile(Path(), "old");
  // Both ids differ from root's 0, so a new file that merely kept the ids of the process creating
  // it would fail the checks below.
  ASSERT_EQ(chown(Path().c_str(), 65534, 65534), 0);
  std::string error;
  ASSERT_TRUE(Replace2(Path(), "new", error)) << error;
  struct stat info {};
  ASSERT_EQ(stat(Path().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST_P(Replace, EveryFailureLeavesTheFileByteForByteAndNothingBeside) {
  const std::string old = "old content\r\n";
  WriteFile(Path(), old);
  std::string error;
  Faults::Start(GetParam());
  ASSERT_TRUE(Replace2(Path(), "new content", error)) << error;
  // The run without a fault tells how many operations one replacement takes. The loop then repeats
  // the replacement once for each of them and lets that one fail.
  const int points = Faults::counted;
  EXPECT_GE(points, 6);
  int failed = 0;
  for (int n = 1; n <= points; ++n) {
    // Written anew in each round, because the round that fails the folder's sync leaves the new
    // content in place.
    WriteFile(Path(), old);
    Faults::Start(GetParam(), n);
    const bool done = Replace2(Path(), "new content", error);
    const FileOp op = Faults::ops[static_cast<std::size_t>(n - 1)];
    if (op == FileOp::SyncFolder) {  // the file is in place before the folder's sync
      EXPECT_TRUE(done);
      continue;
    }
    ++failed;
    EXPECT_FALSE(done) << "operation " << n;
    EXPECT_NE(error.find(Path()), std::string::npos) << error;
    // These are the system's texts for ENOSPC and EIO, the two codes that Hook returns.
    EXPECT_NE(error.find(op == FileOp::Write ? "No space left" : "Input/output error"), std::string::npos)
        << error;
    EXPECT_EQ(ReadFile(Path()), old) << "operation " << n;
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"}) << "operation " << n;
  }
  // Just one operation, the sync of the folder, may fail without failing the replacement.
  EXPECT_EQ(failed, points - 1);
}

TEST_P(Replace, DiscardLeavesNothing) {
  WriteFile(Path(), "old");
  std::string error;
  {
    // The block ends the object's life without a Commit, so its destructor has to discard what was
    // written.
    FileReplacement file;
    ASSERT_TRUE(file.Begin(Path(), error)) << error;
    ASSERT_TRUE(file.Write("new", 3, error));
    // Only the named fallback is visible while it is written.
    EXPECT_EQ(Names().size(), GetParam() ? 2u : 1u);
  }
  EXPECT_EQ(ReadFile(Path()), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

TEST_P(Replace, ALongNameGetsAShortTemporary) {
  // Common Linux file systems take names of up to 255 bytes. A temporary called after this file
  // with anything added could not be created.
  const std::string path = Path(std::string(255, 'n'));
  WriteFile(path, "old");
  std::string error;
  ASSERT_TRUE(Replace2(path, "new", error)) << error;
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(Names().size(), 1u);
}

TEST_P(Replace, RefusesWhatIsNotARegularFile) {
  // A plain open of a FIFO for writing waits until a reader comes, so a Begin that did not look at
  // the file type first could hang here.
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  std::string error;
  // One object serves all the calls below, so a refused Begin must leave it fit for another try.
  FileReplacement file;
  EXPECT_FALSE(file.Begin(Path("fifo"), error));
  EXPECT_NE(error.find(Path("fifo")), std::string::npos) << error;
  EXPECT_FALSE(file.Begin(Path("folder"), error));
  EXPECT_FALSE(file.Begin(Path("missing/out.txt"), error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{"fifo", "folder"}));
}

// A child that begins a replacement, writes part of it and then receives the
// signal; answers its wait status.
int SignalledDuringWrite(const std::string& path, bool fallback, int signal) {
  const pid_t pid = fork();
  if (pid == 0) {
    Faults::Start(fallback);
    FileReplacement file;
    std::string error;
    // The codes 3 and 4 stand for a replacement that did not start and a signal that did not end
    // the process. Either way WIFSIGNALED is false in the parent and the test fails.
    if (!file.Begin(path, error) || !file.Write("half", 4, error)) _exit(3);
    // Death by a signal runs no destructors. The named temporary can only go through a signal
    // handler, while an unnamed file vanishes with its last descriptor.
    raise(signal);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST_P(Replace, ASignalThatEndsTheProcessLeavesNothing) {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT, SIGUSR1,
                              SIGUSR2, SIGALRM, SIGXFSZ, SIGABRT, SIGRTMIN};
  if (!GetParam()) signals.push_back(SIGKILL);  // a name can only be removed by a handler
  for (const int signal : signals) {
    WriteFile(Path(), "old");
    const int status = SignalledDuringWrite(Path(), GetParam(), signal);
    // A handler that cleans up must still let the process die of the same signal, so that a parent
    // such as a shell sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    EXPECT_EQ(ReadFile(Path()), "old") << strsignal(signal);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"}) << strsignal(signal);
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, Replace, ::testing::Values(false, true),
                         [](const auto& testCase) { return testCase.param ? "NamedFallback" : "Unnamed"; });

TEST(ReplaceFallback, TheNamedTemporaryIsShortAndHidden) {
  const TempDir temp("replace_named");
  const fs::path dir = temp.Path();
  // The fallback is forced because an unnamed file would not show up in the folder's listing.
  Faults::Start(true);
  FileReplacement file;
  std::string error;
  ASSERT_TRUE(file.Begin((dir / "x").string(), error)) << error;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  ASSERT_EQ(names.size(), 1u);
  // The target's name has a single character, so the nine here are not derived from its length.
  EXPECT_EQ(names[0].size(), 9u);
  EXPECT_EQ(names[0].substr(0, 3), ".ri");
  ASSERT_TRUE(file.Commit(error)) << error;
  EXPECT_TRUE(fs::exists(dir / "x"));
  Faults::Stop();
}

}  // namespace
