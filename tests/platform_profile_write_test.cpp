// WritePrivateProfileString: what it changes, what it keeps, and that a
// failure leaves the old file in place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::GetPrivateProfileInt;
using platform::WritePrivateProfileString;

// Calls WritePrivateProfileString on files in a temporary folder and compares the complete file
// content afterwards, not only the changed value. A typical test puts its input in place with
// Write, makes the call, looks at the result with Read and, where a temporary could be left over,
// lists the folder with Names. ProfileEdit runs a table of before and after texts on the same
// fixture, while the plain tests cover refused arguments, links, modes and failed writes. Some of
// them also read the value back with GetPrivateProfileInt, so that writer and reader agree on how
// names match.
class ProfileWrite : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.Path(); }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  static void Write(const std::string& path, const std::string& content) {
    // Binary mode asks for the bytes exactly as given, and an existing file is truncated. The
    // stream is a temporary object, so the file is flushed and closed at the end of this
    // statement, before the code under test opens it.
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The names in the folder, to see that no temporary stayed behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Only the top level is listed: a file inside a subfolder does not appear, just the
    // subfolder's name.
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // The directory iterator promises no order, so the names are sorted to be comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir temp_{"profile_write"};
  fs::path dir_;
};

// The texts before and after are strings because some cases build them from runs of 100000
// characters. The other members point at literals.
struct EditCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// ProfileWrite already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class ProfileEdit : public ProfileWrite, public ::testing::WithParamInterface<EditCase> {};

// The default of 99 is a value that no case writes, so a key the reader misses shows up. For the
// empty value atoi gives 0, and the reader must give 0 as well, since the key exists.
TEST_P(ProfileEdit, ChangesOnlyTheKeyLine) {
  const EditCase& c = GetParam();
  const std::string path = PathOf("settings.ini");
  Write(path, c.before);
  ASSERT_EQ(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()), 1);
  EXPECT_EQ(Read(path), c.after);
  EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
  // The reader finds what the writer wrote.
  EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 99, path.c_str()), static_cast<unsigned>(std::atoi(c.value)));
}

// A replaced value takes the blanks behind it along, but the key's indent and spelling stay: "
// opts = 3  " becomes "  opts = 5". A new key goes before the blank line that closes its section.
// A new section is set off by a blank line, except in an empty file. Added lines end as the file's
// first line does, with a line feed when there is none to copy: in MixedLineEnds the [BIDS] header
// ends with a line feed, yet the added key ends with CR LF like [A].
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEdit,
    ::testing::Values(
        EditCase{"ReplacesTheValue", "[BIDS]\nOpts=7\n", "BIDS", "Opts", "5", "[BIDS]\nOpts=5\n"},
        EditCase{"KeepsEveryOtherByte",
                 "; comment\r\n[Paths]  \r\nData = C:\\x  \r\n\r\n[ bids ]\r\n  opts = 3  \r\nNext=1\r\n",
                 "BIDS", "Opts", "5",
                 "; comment\r\n[Paths]  \r\nData = C:\\x  \r\n\r\n[ bids ]\r\n  opts = 5\r\nNext=1\r\n"},
        EditCase{"NamesMatchWithoutCaseAndBlanks", "[Bids]\nOPTS=1\n", " bids ", " opts ", "2",
                 "[Bids]\nOPTS=2\n"},
        EditCase{"SameKeyInAnotherSectionIsLeft", "[CA]\nOpts=21\n[BIDS]\nOpts=7\n", "BIDS", "Opts",
                 "0", "[CA]\nOpts=21\n[BIDS]\nOpts=0\n"},
        EditCase{"AddsTheKeyAfterTheSectionsLastLine", "[BIDS]\nOther=1\n\n[CA]\nOpts=3\n", "BIDS",
                 "Opts", "5", "[BIDS]\nOther=1\nOpts=5\n\n[CA]\nOpts=3\n"},
        EditCase{"AddsTheKeyToAnEmptySection", "[BIDS]\n[CA]\n", "BIDS", "Opts", "5",
                 "[BIDS]\nOpts=5\n[CA]\n"},
        EditCase{"EndsALastLineWithoutLineEnd", "[BIDS]\r\nOther=1", "BIDS", "Opts", "5",
                 "[BIDS]\r\nOther=1\r\nOpts=5\r\n"},
        EditCase{"AddsTheSectionAtTheEnd", "[CA]\nOpts=3\n", "BIDS", "Opts", "5",
                 "[CA]\nOpts=3\n\n[BIDS]\nOpts=5\n"},
        EditCase{"AddsTheSectionAfterALastLineWithoutLineEnd", "[CA]\r\nOpts=3", "BIDS", "Opts",
                 "5", "[CA]\r\nOpts=3\r\n\r\n[BIDS]\r\nOpts=5\r\n"},
        EditCase{"FillsAnEmptyFile", "", "BIDS", "Opts", "7", "[BIDS]\nOpts=7\n"},
        EditCase{"ValueMayBeEmpty", "[BIDS]\nOpts=7\n", "BIDS", "Opts", "", "[BIDS]\nOpts=\n"},
        // Line ends of every kind, lines of any length, Ctrl-Z and a byte
        // order mark: every other byte stays.
        EditCase{"CrAloneEndsLines", "[A]\rx=1\r[BIDS]\rOpts=7\r[C]\ry=2\r", "BIDS", "Opts", "5",
                 "[A]\rx=1\r[BIDS]\rOpts=5\r[C]\ry=2\r"},
        EditCase{"NewLinesEndAsTheFirstLineWithCr", "[BIDS]\rOther=1\r[C]\r", "BIDS", "Opts", "5",
                 "[BIDS]\rOther=1\rOpts=5\r[C]\r"},
        EditCase{"MixedLineEnds", "[A]\r\nx=1\ny=2\r[BIDS]\nOther=1\r\n\r\n[C]\rz=3", "BIDS", "Opts", "5",
                 "[A]\r\nx=1\ny=2\r[BIDS]\nOther=1\r\nOpts=5\r\n\r\n[C]\rz=3"},
        EditCase{"LinesOf100000Bytes",
                 "[A]\n" + std::string(100000, 'a') + "\n[BIDS]\nx=" + std::string(100000, 'b') + "\nOpts=1\n" +
                     std::string(100000, 'c'),
                 "BIDS", "Opts", "5",
                 "[A]\n" + std::string(100000, 'a') + "\n[BIDS]\nx=" + std::string(100000, 'b') + "\nOpts=5\n" +
                     std::string(100000, 'c')},
        EditCase{"AKeyBeyondALongBlankRun", "[BIDS]\n" + std::string(70000, ' ') + "Opts=1\n", "BIDS", "Opts", "5",
                 "[BIDS]\n" + std::string(70000, ' ') + "Opts=5\n"},
        EditCase{"CtrlZIsAByteLikeAnyOther", "[A]\r\nk=\x1a\r\n\x1a\r\n[BIDS]\r\nOpts=1\x1a\r\n[C]\r\nz=\x1a",
                 "BIDS", "Opts", "5", "[A]\r\nk=\x1a\r\n\x1a\r\n[BIDS]\r\nOpts=5\r\n[C]\r\nz=\x1a"},
        EditCase{"AByteOrderMarkHidesNoHeader", "\xEF\xBB\xBF[BIDS]\nOpts=7\n", "BIDS", "Opts", "5",
                 "\xEF\xBB\xBF[BIDS]\nOpts=5\n"},
        EditCase{"AByteOrderMarkStaysInFront", "\xEF\xBB\xBF[CA]\r\nOpts=1\r\n", "BIDS", "Opts", "5",
                 "\xEF\xBB\xBF[CA]\r\nOpts=1\r\n\r\n[BIDS]\r\nOpts=5\r\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ProfileWrite, WhatIsWrittenIsReadBack) {
  const std::string path = PathOf("settings.ini");
  Write(path, "[Other]\nOpts=9\n");
  ASSERT_EQ(WritePrivateProfileString("BIDS", "Opts", "5", path.c_str()), 1);
  // Both defaults are 7, which differs from the stored 5 and 9, so a lookup that found nothing
  // would fail the test.
  EXPECT_EQ(GetPrivateProfileInt("bids", "opts", 7, path.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Other", "Opts", 7, path.c_str()), 9u);
}

TEST_F(ProfileWrite, CreatesAMissingFile) {
  const std::string path = PathOf("new.ini");
  ASSERT_EQ(WritePrivateProfileString("BIDS", "Opts", "5", path.c_str()), 1);
  // The result equals that of the FillsAnEmptyFile case: no blank line comes before the first
  // section.
  EXPECT_EQ(Read(path), "[BIDS]\nOpts=5\n");
}

TEST_F(ProfileWrite, RefusesNamesAndValuesThatWouldAddLines) {
  const std::string path = PathOf("settings.ini");
  const std::string before = "[BIDS]\nOpts=7\n";
  Write(path, before);
  struct Bad {
    const char *section, *key, *value;
  };
  // A line break in any of the three strings, a "]" in the section or a "=" in the key would be
  // read back as something else. Empty names are refused, although an empty value is allowed. In
  // the Windows function of this name a null key or value asks for a deletion; here both answer 0
  // and the file stays as it is.
  for (const Bad& bad : {Bad{"BIDS", "Opts", "5\n[X]"}, Bad{"BIDS", "Op\rts", "5"},
                         Bad{"BI]DS", "Opts", "5"}, Bad{"BI\nDS", "Opts", "5"},
                         Bad{"BIDS", "a=b", "5"}, Bad{"BIDS", "", "5"}, Bad{"", "Opts", "5"},
                         Bad{nullptr, "Opts", "5"}, Bad{"BIDS", nullptr, "5"},
                         Bad{"BIDS", "Opts", nullptr}}) {
    EXPECT_EQ(WritePrivateProfileString(bad.section, bad.key, bad.value, path.c_str()), 0);
  }
  EXPECT_EQ(WritePrivateProfileString("BIDS", "Opts", "5", nullptr), 0);
  EXPECT_EQ(Read(path), before);
}

TEST_F(ProfileWrite, WritesThroughASymbolicLink) {
  fs::create_directories(dir_ / "real");
  const std::string target = PathOf("real/settings.ini");
  Write(target, "[BIDS]\nOpts=7\n");
  // The link's text is relative to the folder that holds the link, so the target has to be
  // resolved from there and not from the working directory.
  fs::create_symlink("real/settings.ini", dir_ / "link.ini");
  ASSERT_EQ(WritePrivateProfileString("BIDS", "Opts", "1", PathOf("link.ini").c_str()), 1);
  // Renaming a new file over the link would also return 1, but it would turn the link into a
  // regular file and leave the target with Opts=7.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
  EXPECT_EQ(Read(target), "[BIDS]\nOpts=1\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link.ini", "real"}));
}

TEST_F(ProfileWrite, KeepsTheFilesMode) {
  const std::string path = PathOf("settings.ini");
  Write(path, "[BIDS]\nOpts=7\n");
  // Mode 0640 differs from the 0600 of a file made by mkstemp and from the 0644 that a umask of
  // 022 gives, so a mode that was not carried over is noticed.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(WritePrivateProfileString("BIDS", "Opts", "1", path.c_str()), 1);
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ProfileWrite, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
  EXPECT_EQ(WritePrivateProfileString("BIDS", "Opts", "1", PathOf("none/settings.ini").c_str()), 0);
  // The missing folder must not be created on the way either, as Names would list it.
  EXPECT_TRUE(Names().empty());
}

// Exits 0 when the write failed as it should.
[[noreturn]] void WriteWithSmallFileLimit(const std::string& path, const std::string& value) {
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, so the
  // function gets the chance to clean up and return 0.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{64, 64};
  setrlimit(RLIMIT_FSIZE, &limit);
  // The exit code carries the result to EXPECT_EXIT in the parent: 0 when the write was refused, 1
  // when it claimed success in spite of the limit.
  std::_Exit(WritePrivateProfileString("BIDS", "Opts", value.c_str(), path.c_str()) == 0 ? 0 : 1);
}

TEST_F(ProfileWrite, FailedWriteLeavesTheOldFileAndNoTemporary) {
  // A child whose files may not grow beyond 64 bytes: writing the new content
  // fails half way, after the temporary was created.
  const std::string path = PathOf("settings.ini");
  const std::string before = "[BIDS]\nOpts=7\n";
  Write(path, before);
  // The new content would take 213 bytes: 7 for the header line, 5 for "Opts=", 200 digits and a
  // line feed. The old content has 14 and lies within the limit of 64.
  const std::string value(200, '1');
  EXPECT_EXIT(WriteWithSmallFileLimit(path, value), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
