// refimport with settings files nobody checked: a directory in the settings
// file's place is named with what the user must do, for both filters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace
