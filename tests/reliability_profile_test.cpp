// The profile routines under failures and hostile settings files: every file
// operation of WritePrivateProfileString failing or killed in turn, files
// nobody checked, long paths, links and directories.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/filefailure.h"
#include "platform/profile.h"
#include "reliability_faults.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ProfileReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ini_ = dir_ + "/refimport.ini";
  }

  TempDir temp_{"profile-reliability"};
  std::string dir_;
  std::string ini_;
};

// Files whose value must be found again once written, every other line kept.
TEST_F(ProfileReliabilityTest, AWrittenValueIsReadBackAndTheOtherLinesStay) {
  struct Case {
    const char* name;
    std::string old;
    std::string expected;
  };
  const std::string loneCr = ReadFixture("reliability/profile-last-line-lone-cr.ini");
  const Case cases[] = {
      // A last line that ends in a lone CR: that ends the line, and the key
      // line follows it with the first line's LF.
      {"LastLineEndsInALoneCr", loneCr, loneCr + "Opts=42\n"},
      {"LastLineWithoutLineEnd", "[BIDS]\r\nOther=1", "[BIDS]\r\nOther=1\r\nOpts=42\r\n"},
      {"NulInsideALine", std::string("[BIDS]\r\nA=\0b\r\n", 14), std::string("[BIDS]\r\nA=\0b\r\nOpts=42\r\n", 23)},
      // A thousand empty lines, each ended by CR, as the new ones are.
      {"OnlyCarriageReturns", std::string(1000, '\r'), std::string(1000, '\r') + "[BIDS]\rOpts=42\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(ini_, c.old);
    ASSERT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "42", ini_.c_str()), 1);
    EXPECT_EQ(platform::GetPrivateProfileInt("BIDS", "Opts", 7, ini_.c_str()), 42u);
    EXPECT_EQ(ReadFile(ini_), c.expected);
  }
}

TEST_F(ProfileReliabilityTest, ASettingsFileOfAHundredThousandLines) {
  std::string content;
  for (int s = 0; s < 1000; ++s) {
    content += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 99; ++k) content += "Key" + std::to_string(k) + "=" + std::to_string(s) + "\r\n";
  }
  WriteFile(ini_, content);
  EXPECT_EQ(platform::GetPrivateProfileInt("Section999", "Key98", 7, ini_.c_str()), 999u);
  ASSERT_EQ(platform::WritePrivateProfileString("Section999", "Key98", "5", ini_.c_str()), 1);
  EXPECT_EQ(ReadFile(ini_), content.substr(0, content.size() - 5) + "5\r\n");
  ASSERT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "3", ini_.c_str()), 1);
  EXPECT_EQ(ReadFile(ini_), content.substr(0, content.size() - 5) + "5\r\n\r\n[BIDS]\r\nOpts=3\r\n");
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
}

TEST_F(ProfileReliabilityTest, APathOfFourThousandCharacters) {
  const std::string ini = reliability::PathOfLength(dir_, 4000);
  ASSERT_EQ(ini.size(), 4000u);
  ASSERT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "3", ini.c_str()), 1);
  EXPECT_EQ(platform::GetPrivateProfileInt("BIDS", "Opts", 7, ini.c_str()), 3u);
  EXPECT_EQ(reliability::NamesIn(fs::path(ini).parent_path().string()).size(), 1u);
}

// A name as long as a name may be: the temporary and the lock file get short
// names of their own, and neither is left.
TEST_F(ProfileReliabilityTest, ANameOf255Characters) {
  const std::string name(255, 'n');
  WriteFile(dir_ + "/" + name, "[BIDS]\r\nOpts=1\r\n");
  ASSERT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "3", (dir_ + "/" + name).c_str()), 1);
  EXPECT_EQ(ReadFile(dir_ + "/" + name), "[BIDS]\r\nOpts=3\r\n");
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{name});
}

// A directory in the settings file's place is refused: nothing is written,
// nothing is left, and reading answers the default.
TEST_F(ProfileReliabilityTest, ASettingsFileThatIsADirectoryIsRefused) {
  fs::create_directory(ini_);
  EXPECT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "3", ini_.c_str()), 0);
  EXPECT_EQ(platform::GetPrivateProfileInt("BIDS", "Opts", 7, ini_.c_str()), 7u);
  EXPECT_TRUE(fs::is_directory(ini_));
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
}

// A real read-only folder (where the permissions hold: not for root, whom
// the injected failures of the next test stand in for).
TEST_F(ProfileReliabilityTest, AReadOnlyFolderKeepsTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root; the injected failures cover it";
  WriteFile(ini_, "[BIDS]\r\nOpts=1\r\n");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(platform::WritePrivateProfileString("BIDS", "Opts", "3", ini_.c_str()), 0);
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(ini_), "[BIDS]\r\nOpts=1\r\n");
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
}

TEST_F(ProfileReliabilityTest, EveryFaultPointOfTheWriteLosesNothing) {
  const std::string old = "; settings\r\n[Paths]\r\nData=C:\\DATA\r\n\r\n[BIDS]\r\nOpts=3\r\n[CA]\r\nOpts=21\r\n";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing file" : "a missing file");
    const auto prepare = [&] {
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      if (exists) WriteFile(ini_, old);
    };
    const auto write = [&] {
      if (platform::WritePrivateProfileString("BIDS", "Opts", "5", ini_.c_str()) != 1) _exit(1);
    };
    const auto failed = [](int status) { return WEXITSTATUS(status) != 0; };
    const reliability::FaultReport report = reliability::CheckEveryFaultPoint(dir_, ini_, prepare, write, failed);
    EXPECT_GE(report.points, exists ? 8 : 7);
    EXPECT_GE(report.failed, report.points - 1);
    EXPECT_LE(report.strays, exists ? 1 : 0);
    std::printf("[ fault points ] WritePrivateProfileString on %s file: %d operations, %d failed, %d killed, "
                "%d left a name\n",
                exists ? "an existing" : "a missing", report.points, report.failed, report.killed, report.strays);
  }
}

// The links of a shared folder (sticky, writable by everybody): followed only
// where the kernel's protected_symlinks rule would follow them, whatever the
// system's own setting. The user 65534 rewrites through links that point to
// its own settings file; a link planted by another user (4242) is refused and
// the file behind it stays as it was.
TEST_F(ProfileReliabilityTest, LinksInASharedFolderAreFollowedOnlyWhereItIsSafe) {
  if (geteuid() != 0) GTEST_SKIP() << "making links of other users needs root";
  constexpr uid_t User = 65534, Other = 4242;
  const std::string shared = dir_ + "/shared", open = dir_ + "/open", home = dir_ + "/home";
  for (const auto& [folder, mode] : {std::pair{shared, 01777}, std::pair{open, 0777}, std::pair{home, 0755}}) {
    fs::create_directory(folder);
    chmod(folder.c_str(), static_cast<mode_t>(mode));
  }
  chmod(dir_.c_str(), 0755);
  ASSERT_EQ(chown(home.c_str(), User, User), 0);
  const std::string target = home + "/settings.ini";
  const auto link = [&](const std::string& at, uid_t owner) {
    fs::remove(at);
    fs::create_symlink(target, at);
    EXPECT_EQ(lchown(at.c_str(), owner, owner), 0);
  };
  struct Case {
    const char* name;
    std::string link;
    uid_t linkOwner;
    bool asUser;  // else as root
    bool followed;
  };
  const Case cases[] = {
      {"another's link in the shared folder", shared + "/team.ini", Other, true, false},
      {"the user's own link", shared + "/own.ini", User, true, true},
      {"a link of the folder's owner", shared + "/root.ini", 0, true, true},
      {"another's link in a folder that is not sticky", open + "/team.ini", Other, true, true},
      {"another's link, followed by root", shared + "/team.ini", Other, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string old = "[BIDS]\nOpts=7\n";
    WriteFile(target, old);
    ASSERT_EQ(chown(target.c_str(), User, User), 0);
    link(c.link, c.linkOwner);
    const int status = reliability::InChild([&] {
      if (c.asUser && (setgroups(0, nullptr) != 0 || setresgid(User, User, User) != 0 || setresuid(User, User, User) != 0))
        _exit(3);
      if (platform::WritePrivateProfileString("BIDS", "Opts", "1", c.link.c_str()) == 1) _exit(0);
      _exit(platform::LastFileFailure().text.find("refusing to follow the symbolic link " + c.link) == 0 ? 1 : 2);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.followed ? 0 : 1);
    EXPECT_EQ(ReadFile(target), c.followed ? "[BIDS]\nOpts=1\n" : old);
    struct stat info {};
    stat(target.c_str(), &info);
    EXPECT_EQ(info.st_uid, User);  // the file keeps its owner, even when root writes it
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(reliability::NamesIn(home), std::vector<std::string>{"settings.ini"});
  }
}

}  // namespace
