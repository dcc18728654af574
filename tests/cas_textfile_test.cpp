// The file operations of the filter's own text files, with their error codes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "textfile.h"

namespace fs = std::filesystem;

namespace {

// Takes a TextFile through its life on real files: AssignFile names it, an open or create call
// sets Record.Mode, text passes through a 128-byte buffer, and CloseFile returns the record to
// ModeClosed. Failures are not thrown or returned but left in the shared PendingIoError, so the
// fixture clears it before and after each test to keep one test's code out of the next.
// Replacements add a step: the named file keeps its old content until CommitReplacement.
class CasTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    PendingIoError = 0;
  }
  void TearDown() override { PendingIoError = 0; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  TempDir temp_{"cas-textfile"};
  std::string dir_;
};

TEST_F(CasTextFileTest, AssignSetsUpAClosedRecord) {
  TextFile file;
  AssignFile(file, "settings.ini");
  EXPECT_EQ(file.Record.Mode, ModeClosed);
  EXPECT_EQ(file.Record.BufferSize, 128);
  // The buffer starts as the one inside the record, so this address holds only while the record
  // stays where it is.
  EXPECT_EQ(file.Record.BufferAddr, file.Record.InlineBuffer);
  EXPECT_EQ(file.Record.ReadPos, 0);
  EXPECT_EQ(file.Record.DataEnd, 0);
  EXPECT_NE(file.Record.OpenRoutine, nullptr);
  EXPECT_STREQ(file.Record.FileName, "settings.ini");
}

TEST_F(CasTextFileTest, WritesTextNumbersAndLineEndsThroughTheBuffer) {
  TextFile file;
  AssignFile(file, Path("out.txt").c_str());
  CreateForWriting(file);
  EXPECT_EQ(file.Record.Mode, ModeOutput);
  WriteText(file, "Opts=");
  WriteNumber(file, -21);
  WriteLineEnd(file);
  // The last argument is a minimum width, filled with spaces on the left: "ab" in 5 gets three and
  // 7 in 3 gets two, giving "   ab  7".
  WriteText(file, "ab", 5);
  WriteNumber(file, 7, 3);
  WriteLineEnd(file);
  // With the 20 bytes before it, 320 bytes pass through, so the buffer must be emptied along the
  // way and its remainder be on disk once CloseFile returns.
  const std::string longText(300, 'x');  // more than the 128-byte buffer
  WriteText(file, longText.c_str());
  CloseFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(file.Record.Mode, ModeClosed);
  EXPECT_EQ(ReadFile(Path("out.txt")), "Opts=-21\r\n   ab  7\r\n" + longText);
}

TEST_F(CasTextFileTest, ReadsWhatWasWritten) {
  // A CR LF pair counts as one line end, a lone CR also ends a line, and the last line needs no
  // end at all.
  WriteFile(Path("in.txt"), "[CA]\r\nOpts=3\rlast");
  TextFile file;
  AssignFile(file, Path("in.txt").c_str());
  OpenForReading(file);
  ASSERT_EQ(file.Record.Mode, ModeInput);
  std::string lines;
  while (!AtEnd(file.Record, true)) {
    ShortText line;
    ReadLine(file.Record, line);
    SkipLine(file.Record);
    lines += std::string(line.Chars, line.Length) + "|";
  }
  CloseFile(file);
  EXPECT_EQ(lines, "[CA]|Opts=3|last|");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(CasTextFileTest, ALongNameIsNeverCut) {
  const std::string deep = Path(std::string(100, 'd'));
  fs::create_directory(deep);
  const std::string name = deep + "/settings.ini";
  TextFile file;
  AssignFile(file, name.c_str());
  // The record's own name field holds just the first 79 characters. Opening by it would create a
  // different file, so the content check at the end proves that the full name is used.
  EXPECT_EQ(std::string(file.Record.FileName), name.substr(0, 79));
  CreateForWriting(file);
  WriteText(file, "x");
  CloseFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadFile(name), "x");
}

TEST_F(CasTextFileTest, EraseAndRenameActOnTheNamedFile) {
  WriteFile(Path("a"), "content");
  TextFile file;
  AssignFile(file, Path("a").c_str());
  RenameFile(file, Path("b").c_str());
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(file.Name, Path("b"));
  EXPECT_EQ(ReadFile(Path("b")), "content");
  EXPECT_FALSE(fs::exists(Path("a")));
  // No new AssignFile is needed: RenameFile has moved the name on to "b", which is what gets
  // erased here.
  EraseFile(file);
  EXPECT_FALSE(fs::exists(Path("b")));
  EraseFile(file);
  EXPECT_EQ(PendingIoError, FileNotFound);
}

TEST_F(CasTextFileTest, AReplacementIsUnseenUntilCommittedAndKeepsThePermissions) {
  WriteFile(Path("settings.ini"), "old");
  // 0640 is neither the 0644 a common umask gives nor the 0600 of a mkstemp file, so finding it
  // later means it was carried over.
  chmod(Path("settings.ini").c_str(), 0640);
  TextFile fresh;
  AssignFile(fresh, Path("settings.ini").c_str());
  CreateReplacement(fresh);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(fresh.Record.Mode, ModeOutput);
  WriteText(fresh, std::string(300, 'n'));  // more than the 128-byte buffer
  CloseFile(fresh);
  EXPECT_EQ(ReadFile(Path("settings.ini")), "old");
  // directory_iterator lists dot files too, so a count of one means the finished replacement has
  // no entry of its own here before the commit.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  CommitReplacement(fresh);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadFile(Path("settings.ini")), std::string(300, 'n'));
  struct stat info {};
  stat(Path("settings.ini").c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(CasTextFileTest, ErasingAReplacementDropsItAndKeepsTheFile) {
  WriteFile(Path("settings.ini"), "old");
  TextFile fresh;
  AssignFile(fresh, Path("settings.ini").c_str());
  CreateReplacement(fresh);
  WriteText(fresh, "new");
  // The replacement is still open and uncommitted, so erasing discards it, whereas on an ordinary
  // file the same call deletes the named file.
  EraseFile(fresh);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadFile(Path("settings.ini")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Settings-file lines end at CR LF, CR or LF, whatever their length; Ctrl-Z
// and NUL are bytes like any other.
TEST_F(CasTextFileTest, SettingsLinesEndAtAnyLineEnd) {
  const std::string longLine(100000, 'l');
  // The explicit 9 counts the literal's bytes, and the NUL is added as a character because a C
  // string would stop at it. The LF after "e" followed by CR LF makes one empty line, while the
  // closing CR adds none.
  WriteFile(Path("in.ini"), std::string("a\r\nb\rc\nd\x1A", 9) + '\0' + "e\n\r\n" + longLine + "\r");
  TextFile file;
  AssignFile(file, Path("in.ini").c_str());
  OpenForReading(file);
  std::vector<std::string> lines;
  std::string line;
  while (!SettingsAtEnd(file)) {
    ReadSettingsLine(file, line);
    lines.push_back(line);
  }
  // Reading past the end must clear the string, which still holds the 100000-character line.
  ReadSettingsLine(file, line);
  EXPECT_EQ(line, "");
  CloseFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", std::string("d\x1A\0e", 4), "", longLine}));
}

TEST_F(CasTextFileTest, FailuresLeaveTheirCodes) {
  struct Case {
    const char* name;
    std::uint16_t code;
    void (*run)(const std::string& dir);
  };
  const Case cases[] = {
      {"open a missing file", FileNotFound,
       [](const std::string& dir) {
         TextFile f;
         AssignFile(f, (dir + "/missing").c_str());
         OpenForReading(f);
         EXPECT_EQ(f.Record.Mode, ModeClosed);
       }},
      {"open in a missing directory", FileNotFound,
       [](const std::string& dir) {
         TextFile f;
         AssignFile(f, (dir + "/no/such").c_str());
         CreateForWriting(f);
       }},
      {"path through a file", PathNotFound,
       [](const std::string& dir) {
         WriteFile(dir + "/plain", "");
         TextFile f;
         // A plain file used as a directory has its own code, unlike the absent directory of the
         // case before, which counts as FileNotFound.
         AssignFile(f, (dir + "/plain/x").c_str());
         OpenForReading(f);
       }},
      {"open a record never set up", FileNotAssigned,
       [](const std::string&) {
         TextFile f{};
         OpenForReading(f);
       }},
      {"close a closed record", FileNotOpen,
       [](const std::string& dir) {
         TextFile f;
         AssignFile(f, (dir + "/x").c_str());
         CloseFile(f);
       }},
      {"read a record open for writing", FileNotOpenForInput,
       [](const std::string& dir) {
         TextFile f;
         AssignFile(f, (dir + "/x").c_str());
         CreateForWriting(f);
         ShortText line;
         ReadLine(f.Record, line);
         // The code is checked after this close, so a close that succeeds must leave the earlier
         // error standing.
         CloseFile(f);
       }},
      {"write a record open for reading", FileNotOpenForOutput,
       [](const std::string& dir) {
         WriteFile(dir + "/r", "");
         TextFile f;
         AssignFile(f, (dir + "/r").c_str());
         OpenForReading(f);
         WriteText(f, "x");
         CloseFile(f);
       }},
      {"read a directory", DiskReadError,
       [](const std::string& dir) {
         TextFile f;
         AssignFile(f, dir.c_str());
         OpenForReading(f);
         // POSIX lets a directory be opened for reading and fails the read itself, so the error
         // appears once AtEnd has to fetch data.
         AtEnd(f.Record, true);
         CloseFile(f);
       }},
  };
  for (const Case& c : cases) {
    PendingIoError = 0;
    c.run(dir_);
    EXPECT_EQ(PendingIoError, c.code) << c.name;
  }
}

TEST_F(CasTextFileTest, AMissingFileIsNoFailureForOpenIfExists) {
  TextFile file;
  AssignFile(file, Path("missing").c_str());
  EXPECT_FALSE(OpenIfExists(file));
  EXPECT_EQ(PendingIoError, 0);
  WriteFile(Path("present"), "x");
  AssignFile(file, Path("present").c_str());
  EXPECT_TRUE(OpenIfExists(file));
  EXPECT_EQ(file.Record.Mode, ModeInput);
  CloseFile(file);
}

TEST_F(CasTextFileTest, AShortWriteIsError101AndTheHandleStillCloses) {
  TextFile file;
  // On Linux this device opens normally but refuses each write for lack of space. The single byte
  // waits in the buffer, so the failure surfaces by the time CloseFile has flushed it.
  AssignFile(file, "/dev/full");
  CreateForWriting(file);
  ASSERT_EQ(PendingIoError, 0);
  WriteText(file, "x");
  CloseFile(file);
  EXPECT_EQ(PendingIoError, DiskWriteError);
  EXPECT_EQ(file.Record.Mode, ModeClosed);
}

}  // namespace
