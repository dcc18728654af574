// Golden pairs: every input under fixtures/FILTER/ that has NAME.raw.jsonl beside
// it must give exactly that raw dump; every other filter's inputs are negative
// cases and must give no reference. NAME.ini, when present, is the settings file;
// NAME.args, when present, holds more of refimport's arguments, one per line.
#include <gtest/gtest.h>

#include <cctype>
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

// Pairs print as their inputs in the test list.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.input.filename().string(); }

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

TEST(GoldenPairs, ThereAreSome) { ASSERT_FALSE(FindGoldenPairs().empty()); }

// One case per fixture, named after it: "cas_sample_CA".
class GoldenPair : public ::testing::TestWithParam<Golden> {};

std::string FixtureName(const ::testing::TestParamInfo<Golden>& testCase) {
  std::string name = testCase.param.filter + "_" + testCase.param.input.filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

TEST_P(GoldenPair, GivesItsRawDump) {
  const Golden& g = GetParam();
  const std::string ini = SettingsFor(g.input);
  const RunResult r = RunRefimport(ArgumentsFor(g, g.filter, ini));
  EXPECT_EQ(r.out, ReadFile(g.expected)) << g.input << "\n" << r.err;
  std::remove(ini.c_str());
}

TEST_P(GoldenPair, TheOtherFiltersReadNoReferenceFromIt) {
  const Golden& g = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenPair, ::testing::ValuesIn(FindGoldenPairs()), FixtureName);

}  // namespace
