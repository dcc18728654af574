// Golden pairs: every input under fixtures/FILTER/ that has NAME.raw.jsonl beside
// it must give exactly that raw dump; every other filter's inputs are negative
// cases and must give no reference. NAME.ini, when present, is the settings file;
// NAME.args, when present, holds more of refimport's arguments, one per line.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

struct Golden {
  std::string filter;
  fs::path input;
  fs::path expected;
};

std::vector<Golden> FindGoldenPairs() {
  std::vector<Golden> pairs;
  for (const char* filter : {"cas", "isi"}) {
    const fs::path dir = fs::path(FIXTURE_DIR) / filter;
    if (!fs::exists(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const fs::path input = entry.path();
      const std::string name = input.filename().string();
      if (name.ends_with(".raw.jsonl") || name.ends_with(".ini") || name.ends_with(".args")) continue;
      fs::path expected = input;
      expected.replace_extension(".raw.jsonl");
      if (fs::exists(expected)) pairs.push_back({filter, input, expected});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.input < b.input; });
  return pairs;
}

std::string SettingsFor(const fs::path& input) {
  fs::path ini = input;
  ini.replace_extension(".ini");
  return TempSettings(fs::exists(ini) ? ReadFile(ini) : "");
}

std::vector<std::string> ArgumentsFor(const Golden& g, const std::string& filter, const std::string& ini) {
  std::vector<std::string> args = {"--filter", filter, "--settings", ini, "--format", "raw"};
  fs::path extra = g.input;
  extra.replace_extension(".args");
  if (fs::exists(extra)) {
    std::istringstream lines(ReadFile(extra));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) args.push_back(line);
  }
  args.push_back(g.input.string());
  return args;
}

TEST(GoldenPairs, EachInputGivesItsRawDump) {
  const auto pairs = FindGoldenPairs();
  ASSERT_FALSE(pairs.empty());
  for (const Golden& g : pairs) {
    const std::string ini = SettingsFor(g.input);
    const RunResult r = RunRefimport(ArgumentsFor(g, g.filter, ini));
    EXPECT_EQ(r.out, ReadFile(g.expected)) << g.input << "\n" << r.err;
    std::remove(ini.c_str());
  }
}

TEST(GoldenPairs, TheOtherFiltersInputsGiveNoReference) {
  for (const Golden& g : FindGoldenPairs()) {
    for (const char* other : {"cas", "isi"}) {
      if (g.filter == other) continue;
      const std::string ini = SettingsFor(g.input);
      const RunResult r = RunRefimport(ArgumentsFor(g, other, ini));
      EXPECT_EQ(r.status, 1) << other << " on " << g.input;
      EXPECT_EQ(r.out.find("\"status\":0"), std::string::npos) << other << " on " << g.input;
      EXPECT_EQ(r.out.find("\"status\":1"), std::string::npos) << other << " on " << g.input;
      std::remove(ini.c_str());
    }
  }
}

}  // namespace
