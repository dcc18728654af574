// The options word in the settings file: reading it, and rewriting the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_state.h"
#include "exitproc.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Exercises the path of the options word between the global CasOptions and the Opts line in the
// [CA] section of a settings file. Each test writes the file byte for byte in its own temporary
// directory, calls the reader, the writer or RunOptions, and compares the global or the complete
// file. The core is started before each test and its exit procedures run afterwards. Errors that
// halt the process are provoked in child processes, so the parent can inspect the files that
// remain.
class CasOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ini_ = dir_ + "/refimport.ini";
    CasCoreStartup();
  }
  void TearDown() override { RunExitProcs(); }
  // The names in the settings file's directory.
  std::vector<std::string> DirectoryNames() const {
    // Comparing the whole listing after a rewrite shows that no temporary file was left beside the
    // settings file.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    return names;
  }

  TempDir temp_{"cas-options"};
  std::string dir_;
  std::string ini_;
};

TEST_F(CasOptionsTest, ReadsTheKeyLineOfTheSection) {
  struct Case {
    std::string content;
    std::int16_t expected;
  };
  // The first line of the section that contains "Opts=" counts, so MaxOpts=3 gives 3, while "Opts
  // = 5" is passed over for its blank. The word has 16 signed bits: 70000 becomes 70000 - 65536 =
  // 4464. Text that is no whole number, or one far too large, gives 0. The section ends at the
  // next header, so an Opts line after [Next] is not found and the word becomes 0.
  const Case cases[] = {
      {"[CA]\r\nOpts=21\r\n", 21},
      {"[Paths]\r\nOpts=9\r\n[CA]\r\nLast=abc\r\nOpts=21\r\n", 21},
      {"  [ca]  \r\n\r\n  opts= 21 \r\n", 21},
      {"[CA]\rOpts=+21\r", 21},
      {"[CA]\nOpts=5", 5},  // LF alone ends a line too
      {"[Other]\nOpts=1\n[CA]\r\nX=1\rOpts=6\n", 6},
      {"\xEF\xBB\xBF[CA]\r\nOpts=8\r\n", 8},  // a byte order mark hides no header
      {"[CA]\r\nOpts=-1\r\n", -1},
      {"[CA]\r\nOpts=70000\r\n", 4464},
      {"[CA]\r\nOpts=\r\n", 0},
      {"[CA]\r\nOpts=abc\r\n", 0},
      {"[CA]\r\nOpts=1.5\r\n", 0},
      {"[CA]\r\nOpts=2E1\r\n", 0},
      {"[CA]\r\nOpts=99999999999\r\n", 0},
      {"[CA]\r\nMaxOpts=3\r\n", 3},
      {"[CA]\r\nOpts = 5\r\nOpts=6\r\n", 6},
      {"[CA]\r\nOpts=7\r\nOpts=8\r\n", 7},
      {"[CA]\r\nOther=1\r\n", 0},
      {"[CA]\r\n [Next]\r\nOpts=5\r\n", 0},
      {"[CA]\r\nOpts=3\x1aOpts=4", 0},  // Ctrl-Z ends nothing: all of it is the value
      {"[Other]\r\n\x1a\r\n[CA]\r\nOpts=3", 3},  // and ends nothing
      {"[CA]\r\n" + std::string(300, ' ') + "Opts=4\r\n", 4},  // lines are read whole
      {std::string(100000, 'x') + "\n[CA]\nOpts=4\n", 4},
  };
  for (const Case& c : cases) {
    WriteFile(ini_, c.content);
    // No case expects 99, so a read that leaves the word untouched cannot pass.
    CasOptions = 99;
    ReadCasOptions(ini_.c_str());
    EXPECT_EQ(CasOptions, c.expected) << c.content;
  }
}

TEST_F(CasOptionsTest, AMissingSectionOrFileKeepsTheWord) {
  // A [CA] header with nothing after it counts as missing and keeps the word, whereas a section
  // that has lines but no key sets it to 0.
  for (const char* content : {"", "[Other]\r\nOpts=5\r\n", "[CA]", "[CA]\r\n"}) {
    WriteFile(ini_, content);
    CasOptions = 17;
    ReadCasOptions(ini_.c_str());
    EXPECT_EQ(CasOptions, 17) << content;
  }
  CasOptions = 17;
  ReadCasOptions((dir_ + "/missing.ini").c_str());
  EXPECT_EQ(CasOptions, 17);
  // A missing file is a normal case for the reader, and no error may stay pending for a later
  // check to find.
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(CasOptionsTest, RewritesTheSettingsFile) {
  struct Case {
    const char* name;
    std::string old;
    std::int16_t options;
    std::string expected;
  };
  // Lines outside the section are trimmed. Inside it, lines ahead of the key are upper-cased but
  // keep their blanks, and the first line containing "Opts=" is replaced. In the worked example
  // Last=abc becomes LAST=ABC, Opts=3 becomes Opts=21, and the empty line before [Other]
  // disappears. Without a key line the new one goes in before the next header or at the end;
  // without a section both header and key are appended. Every line end is written as CR LF,
  // whatever it was.
  const Case cases[] = {
      {"worked example",
       "[Paths]\r\n  Data=C:\\DATA  \r\n\r\n[CA]\r\nLast=abc\r\nOpts=3\r\n\r\n [Other] \r\nKey=1\r\n", 21,
       "[Paths]\r\nData=C:\\DATA\r\n\r\n[CA]\r\nLAST=ABC\r\nOpts=21\r\n[Other]\r\nKey=1\r\n"},
      {"empty file", "", 21, "\r\n[CA]\r\nOpts=21\r\n"},
      {"no section", "[A]\r\n x=1 \r\n\r\n", 5, "[A]\r\nx=1\r\n\r\n[CA]\r\nOpts=5\r\n"},
      {"header last", "[A]\r\n[CA]", 5, "[A]\r\n[CA]\r\nOpts=5\r\n"},
      {"section to the end", "[CA]\r\nLast=abc\r\n", 5, "[CA]\r\nLAST=ABC\r\nOpts=5\r\n"},
      {"next header ends the section", "[CA]\r\n a=b \r\n [Next]\r\nOpts=9\r\n", 5,
       "[CA]\r\n A=B \r\nOpts=5\r\n [NEXT]\r\nOpts=9\r\n"},
      {"lower-case header", "[ca]\r\nopts=1\r\n", 5, "[ca]\r\nOpts=5\r\n"},
      {"any key line", "[CA]\r\nMaxOpts=3\r\nOpts=4\r\n", -1, "[CA]\r\nOpts=-1\r\nOpts=4\r\n"},
      {"blank before =", "[CA]\r\nOpts = 5\r\n", 5, "[CA]\r\nOPTS = 5\r\nOpts=5\r\n"},
      {"empty line after header", "[CA]\r\n\r\nOpts=1\r\n\r\n\r\n", 2, "[CA]\r\n\r\nOpts=2\r\n"},
      {"long line, ctrl-z, no last line end", "[A]\r\n" + std::string(300, 'x') + "\r\nk=1\x1ajunk", 1,
       "[A]\r\n" + std::string(300, 'x') + "\r\nk=1\x1ajunk\r\n[CA]\r\nOpts=1\r\n"},
      {"bare cr", "[CA]\rOpts=1\r[B]\r", 3, "[CA]\r\nOpts=3\r\n[B]\r\n"},
      // Each of the line ends of the editors people use.
      {"lf", "[Paths]\n  Data=C:\\DATA  \n\n[CA]\nLast=abc\nOpts=3\n\n [BIDS] \nOpts=5\n", 21,
       "[Paths]\r\nData=C:\\DATA\r\n\r\n[CA]\r\nLAST=ABC\r\nOpts=21\r\n[BIDS]\r\nOpts=5\r\n"},
      {"cr", "[Paths]\r Data=x \r\r[CA]\rOpts=3\r[BIDS]\rOpts=5\r", 21,
       "[Paths]\r\nData=x\r\n\r\n[CA]\r\nOpts=21\r\n[BIDS]\r\nOpts=5\r\n"},
      {"mixed", "[A]\r\nx=1\ny=2\r[CA]\nLast=abc\r\nOpts=1\r\n[B]\rk=1\n\n\rz=2", 5,
       "[A]\r\nx=1\r\ny=2\r\n[CA]\r\nLAST=ABC\r\nOpts=5\r\n[B]\r\nk=1\r\nz=2\r\n"},
      {"lines of 100,000 bytes",
       "[A]\n" + std::string(100000, 'a') + "\n[CA]\n" + std::string(100000, 'c') + "\nOpts=1\n[B]\n" +
           std::string(100000, 'b'),
       5,
       "[A]\r\n" + std::string(100000, 'a') + "\r\n[CA]\r\n" + std::string(100000, 'C') +
           "\r\nOpts=5\r\n[B]\r\n" + std::string(100000, 'b') + "\r\n"},
      {"ctrl-z is a byte like any other", "[A]\r\nk=1\x1ajunk\r\n\x1a\r\n[CA]\r\nOpts=1\r\n[B]\r\n\x1a\r\nz=2\x1a", 5,
       "[A]\r\nk=1\x1ajunk\r\n\x1a\r\n[CA]\r\nOpts=5\r\n[B]\r\n\x1a\r\nz=2\x1a\r\n"},
      {"byte order mark", "\xEF\xBB\xBF  [ca] \nOpts=1\n[B]\nk=1\n", 5,
       "\xEF\xBB\xBF[ca]\r\nOpts=5\r\n[B]\r\nk=1\r\n"},
      {"blanks before a byte order mark", "  \xEF\xBB\xBF[ca]\r\nOpts=1\r\n", 5, "\xEF\xBB\xBF[ca]\r\nOpts=5\r\n"},
      {"byte order mark, no section", "\xEF\xBB\xBF[A]\nk=1\n", 5,
       "\xEF\xBB\xBF[A]\r\nk=1\r\n[CA]\r\nOpts=5\r\n"},
  };
  for (const Case& c : cases) {
    WriteFile(ini_, c.old);
    CasOptions = c.options;
    WriteCasOptions(ini_.c_str());
    EXPECT_EQ(ReadFile(ini_), c.expected) << c.name;
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"refimport.ini"}) << c.name;
    // No case writes 0, so the word found afterwards must have come from the file.
    CasOptions = 0;
    ReadCasOptions(ini_.c_str());
    EXPECT_EQ(CasOptions, c.options) << c.name;
  }
}

// A missing file gives the same bytes as an empty one, including the empty line ahead of the
// header.
TEST_F(CasOptionsTest, TheRewriteCreatesAMissingFile) {
  CasOptions = 21;
  WriteCasOptions(ini_.c_str());
  EXPECT_EQ(ReadFile(ini_), "\r\n[CA]\r\nOpts=21\r\n");
}

TEST_F(CasOptionsTest, TheRewriteKeepsPermissionsAndLinks) {
  WriteFile(ini_, "[CA]\r\nOpts=1\r\n");
  // A mode other than the common default of 0644 shows that the permissions come from the old
  // file.
  chmod(ini_.c_str(), 0640);
  const std::string link = dir_ + "/link.ini";
  fs::create_symlink(ini_, link);
  CasOptions = 2;
  // The rewrite goes through the link: the target gets the new text, and the link must not be
  // replaced by a plain file.
  WriteCasOptions(link.c_str());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(ini_), "[CA]\r\nOpts=2\r\n");
  struct stat info {};
  stat(ini_.c_str(), &info);
  // The mask removes the file type bits, which st_mode holds together with the permissions.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(CasOptionsTest, ALongPathIsUsedInFull) {
  // The 90-character directory name takes the full path past 100 characters. A path cut short
  // would name another file, and both the read and the rewrite would miss this one.
  const std::string deep = dir_ + "/" + std::string(90, 'd');
  fs::create_directory(deep);
  const std::string ini = deep + "/refimport.ini";
  WriteFile(ini, "[CA]\r\nOpts=4\r\n");
  ReadCasOptions(ini.c_str());
  EXPECT_EQ(CasOptions, 4);
  CasOptions = 6;
  WriteCasOptions(ini.c_str());
  EXPECT_EQ(ReadFile(ini), "[CA]\r\nOpts=6\r\n");
}

TEST_F(CasOptionsTest, AFailedRewriteLeavesTheFileAsItWasAndStops) {
  const std::string old = "[CA]\r\nOpts=1\r\n" + std::string(2000, 'x') + "\r\n";
  WriteFile(ini_, old);
  CasOptions = 5;
  const auto rewriteOnAFullDisk = [this] {
    // By default this signal kills a process that writes past its file size limit. When it is
    // ignored the write fails with an error instead, and the code under test can react to it.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // The old text is about 2000 bytes long, so its rewrite cannot fit in 256. An ordinary process
    // cannot raise the hard limit again, so this has to run in the child process of EXPECT_EXIT.
    limit.rlim_cur = limit.rlim_max = 256;  // the disk fills while the new file is written
    setrlimit(RLIMIT_FSIZE, &limit);
    WriteCasOptions(ini_.c_str());
  };
  EXPECT_EXIT(rewriteOnAFullDisk(), ::testing::ExitedWithCode(101),
              "Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  // The parent reads the directory after the child has halted: the old file is complete and no
  // partly written one lies beside it.
  EXPECT_EQ(ReadFile(ini_), old);
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"refimport.ini"});
}

// Opening a directory in place of the file ends in error 100 on reading. The reader accepts a
// missing file, but the writer cannot create one in a directory that does not exist and halts with
// error 2.
TEST_F(CasOptionsTest, AnUnreadableSettingsFileStops) {
  fs::create_directory(dir_ + "/dir.ini");
  EXPECT_EXIT(ReadCasOptions((dir_ + "/dir.ini").c_str()), ::testing::ExitedWithCode(100),
              "Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  EXPECT_EXIT(WriteCasOptions((dir_ + "/no/such/dir.ini").c_str()), ::testing::ExitedWithCode(2),
              "Runtime error 002 at");
}

// Outside a loaded library the dialog cannot be created (DialogBox answers -1):
// the word read stays, not -1, and the file is still rewritten.
TEST_F(CasOptionsTest, WithoutItsDialogOptsKeepsTheWordRewritesAndTellsLoadref) {
  // The value -3 is negative, yet differs from the dialog's failure answer of -1, so the two
  // cannot be mistaken for each other.
  WriteFile(ini_, "[CA]\r\nOpts=-3\r\n");
  OptionsPending = false;
  RunOptions(0, ini_.c_str());
  EXPECT_EQ(CasOptions, -3);
  // This flag is what makes the next LoadRef call read the settings again.
  EXPECT_TRUE(OptionsChanged);
  EXPECT_EQ(ReadFile(ini_), "[CA]\r\nOpts=-3\r\n");
}

}  // namespace
