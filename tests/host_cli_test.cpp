// refimport's handling of its command line and of files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

TEST(RefimportCli, AFileThatCannotBeOpenedIsNamedAndPrintsNothing) {
  const std::string ini = TempSettings("");
  const RunResult r = RunRefimport({"--filter", "isi", "--settings", ini, "/nonexistent/refs.isi"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/refs.isi"), std::string::npos) << r.err;
  std::remove(ini.c_str());
}

TEST(RefimportCli, TheFilterIsChosenByTheFilesPatternWithoutRegardToCase) {
  const std::string ini = TempSettings("");
  const fs::path upper = fs::temp_directory_path() / "REFIMPORT-CASE.ISI";
  fs::copy_file(FixturePath("isi/zeolites.isi"), upper, fs::copy_options::overwrite_existing);
  const RunResult r = RunRefimport({"--settings", ini, "--format", "raw", upper.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));

  const RunResult unknown = RunRefimport({"--settings", ini, FixturePath("isi/zeolites.raw.jsonl")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("--filter"), std::string::npos) << unknown.err;
  fs::remove(upper);
  std::remove(ini.c_str());
}

TEST(RefimportCli, StandardInputIsReadAsDash) {
  const std::string ini = TempSettings("");
  const RunResult r =
      RunRefimport({"--filter", "isi", "--settings", ini, "--format", "raw", "-"}, FixturePath("isi/zeolites.isi"));
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));
  std::remove(ini.c_str());
}

TEST(RefimportCli, UsageErrorsExitWithTwo) {
  EXPECT_EQ(RunRefimport({"--no-such-option"}).status, 2);
  EXPECT_EQ(RunRefimport({"--format", "nonsense", "x.isi"}).status, 2);
}

TEST(RefimportCli, FiltersListsBothPlugins) {
  const RunResult r = RunRefimport({"filters"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("BIDS (ISI) Download format"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("*.ISI"), std::string::npos) << r.out;
}

}  // namespace
