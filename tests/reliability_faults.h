// Fault points of a settings-file rewrite: every file operation is counted
// through the platform's hook, and a run in a child process can make the n-th
// one fail or be killed just before it runs. The parent then looks at what the
// child left behind.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fileops.h"
#include "support/fixtures.h"

namespace reliability {

struct FaultPlan {
  static inline int Counted = 0;
  static inline int FailAt = 0;  // 0: none
  static inline int KillAt = 0;  // 0: none
  static inline std::vector<platform::FileOp> Ops;

  // The error an operation fails with: a full disk for a write, a read-only
  // folder for the replacement's creation, an I/O error otherwise.
  static int ErrorFor(platform::FileOp op) {
    switch (op) {
      case platform::FileOp::Write: return ENOSPC;
      case platform::FileOp::CreateTemp: return EROFS;
      case platform::FileOp::Chmod: return EPERM;
      default: return EIO;
    }
  }
  static int Hook(platform::FileOp op) {
    ++Counted;
    Ops.push_back(op);
    if (Counted == KillAt) raise(SIGKILL);
    return Counted == FailAt ? ErrorFor(op) : 0;
  }
  static void Start(int failAt, int killAt) {
    Counted = 0;
    FailAt = failAt;
    KillAt = killAt;
    Ops.clear();
    platform::SetFileOpHook(&Hook);
  }
  static void Stop() { platform::SetFileOpHook(nullptr); }
};

// Runs body in a child process, which ends with status 0 when body returns;
// answers the wait status.
inline int InChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The settings file's content, or nothing when it does not exist.
inline std::optional<std::string> ContentOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadFile(path);
}

inline std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct FaultReport {
  int points = 0;   // file operations of one whole rewrite
  int failed = 0;   // runs in which the rewrite failed (the file kept)
  int killed = 0;   // runs killed before an operation
  int strays = 0;   // killed runs that left a name beside the file (see below)
};

// Whether the names a killed run left are the old or the new ones, give or
// take the rewrite's lock file (a kill leaves it; the next rewrite takes it
// over and removes it). A kill between the two calls that put an unnamed
// replacement over an existing file (its link to a short ".ri" name and the
// rename) leaves that name: stray is set then.
inline bool NamesAfterKill(std::vector<std::string> left, const std::vector<std::string>& old,
                           const std::vector<std::string>& fresh, bool mayStray, bool& stray) {
  stray = false;
  const auto isLock = [](const std::string& name) {
    return name.size() > 6 && name.front() == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
  };
  left.erase(std::remove_if(left.begin(), left.end(), isLock), left.end());
  if (left == old || left == fresh) return true;
  const auto isShort = [](const std::string& name) { return name.size() == 9 && name.compare(0, 3, ".ri") == 0; };
  const auto strayAt = std::find_if(left.begin(), left.end(), isShort);
  if (!mayStray || strayAt == left.end()) return false;
  left.erase(strayAt);
  stray = true;
  return left == old || left == fresh;
}

// The rewrite's operations, each failing in turn and each preceded by a kill
// in turn. A failed rewrite leaves `old` byte for byte and nothing else in
// the folder; a run that does not fail leaves `fresh`; a killed run leaves
// `old` or `fresh`, never anything else. prepare empties the folder and puts
// the old file in place; failed tells from a child's status that it stopped.
inline FaultReport CheckEveryFaultPoint(const std::string& dir, const std::string& path,
                                        const std::function<void()>& prepare,
                                        const std::function<void()>& rewrite,
                                        const std::function<bool(int status)>& failed) {
  FaultReport report;
  prepare();
  const std::optional<std::string> old = ContentOf(path);
  const std::vector<std::string> oldNames = NamesIn(dir);
  FaultPlan::Start(0, 0);
  rewrite();
  FaultPlan::Stop();
  const std::vector<platform::FileOp> ops = FaultPlan::Ops;
  const std::optional<std::string> fresh = ContentOf(path);
  const std::vector<std::string> freshNames = NamesIn(dir);
  EXPECT_NE(old, fresh) << "the rewrite must change the file for the check to mean anything";
  report.points = static_cast<int>(ops.size());

  for (int n = 1; n <= report.points; ++n) {
    const std::string at = "at operation " + std::to_string(n) + " of " + std::to_string(report.points) +
                           " (kind " + std::to_string(static_cast<int>(ops[n - 1])) + ")";
    prepare();
    const int status = InChild([&] {
      FaultPlan::Start(n, 0);
      rewrite();
    });
    EXPECT_TRUE(WIFEXITED(status)) << at;
    if (!WIFEXITED(status)) return report;
    if (failed(status)) {
      ++report.failed;
      EXPECT_EQ(ContentOf(path), old) << at;
      EXPECT_EQ(NamesIn(dir), oldNames) << at;
    } else {
      EXPECT_EQ(ContentOf(path), fresh) << at;
      EXPECT_EQ(NamesIn(dir), freshNames) << at;
    }

    prepare();
    const int killed = InChild([&] {
      FaultPlan::Start(0, n);
      rewrite();
    });
    EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << at;
    ++report.killed;
    const std::optional<std::string> left = ContentOf(path);
    EXPECT_TRUE(left == old || left == fresh) << at << ": " << (left ? left->size() : 0) << " bytes";
    const bool mayStray = ops[n - 1] == platform::FileOp::Rename && n >= 2 && ops[n - 2] == platform::FileOp::Link;
    bool stray = false;
    EXPECT_TRUE(NamesAfterKill(NamesIn(dir), oldNames, freshNames, mayStray, stray)) << at;
    report.strays += stray;
  }
  return report;
}

// A file name of exactly length characters under dir, in folders of 180
// characters each (a name part may be at most 255).
inline std::string PathOfLength(const std::string& dir, std::size_t length) {
  std::string deep = dir;
  while (deep.size() < length - 200) {
    deep += "/" + std::string(180, 'p');
    std::filesystem::create_directory(deep);
  }
  return deep + "/" + std::string(length - deep.size() - 1, 's');
}

}  // namespace reliability
