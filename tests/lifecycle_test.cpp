// Loading, importing with and unloading each plug-in many times in one process
// must leave nothing allocated, and each load must start afresh.
#include <gtest/gtest.h>

#include <filesystem>

#include "input.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "plugin.h"
#include "reference.h"
#include "support/fixtures.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace {

// Takes each filter plug-in through thirty rounds of load, import and unload in one process, and
// after each round compares the heap's count of live blocks with the count taken before the first.
// The parameter pairs a filter's name with the fixture it imports. ImportWith collects the records
// of one round, and those of round 0 are the reference that the later rounds must match.
struct PluginCase {
  const char* filter;
  const char* fixture;
};

class LifecycleTest : public ::testing::TestWithParam<PluginCase> {};

std::vector<Reference> ImportWith(FilterPlugin& plugin, const std::string& file, const std::string& ini) {
  InputFile input(file);
  std::vector<Reference> refs;
  // The record whose status is not 0 ends the loop and is kept as the last element. The bound of
  // 10000 stops a plug-in that never reports an end.
  do {
    refs.push_back(CopyRecord(plugin.loadRef(1, &input.Record(), ini.c_str()), plugin.SlotCount()));
  } while (refs.back().status == 0 && refs.size() < 10000);
  return refs;
}

TEST_P(LifecycleTest, LoadImportUnloadManyTimesLeavesNothingBehind) {
  const PluginCase& c = GetParam();
  const std::string path = FindPlugin(c.filter);
  ASSERT_FALSE(path.empty()) << "the " << c.filter << " plug-in is not built";
  ASSERT_TRUE(fs::exists(FixturePath(c.fixture))) << c.fixture;
  const std::string ini = TempSettings("");
  platform::ScriptedFrontEnd quiet({});  // boxes are answered without a person
  platform::FrontEnd* previous = platform::SetFrontEnd(&quiet);
  // Taken before the first load, so blocks held since earlier tests do not count against the
  // plug-in.
  const std::int64_t baseline = platform::GetHeapStats().blocksInUse;

  std::vector<Reference> first;
  for (int round = 0; round < 30; ++round) {
    std::string error;
    auto plugin = FilterPlugin::Load(path, error);
    ASSERT_TRUE(plugin) << error;
    const auto refs = ImportWith(*plugin, FixturePath(c.fixture), ini);
    if (round == 0) first = refs;
    ASSERT_EQ(refs.size(), first.size()) << "round " << round;
    for (std::size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(refs[i].slots, first[i].slots);
    // Only odd rounds open the options, so an unload is measured both with and without them.
    if (round % 2 == 1) plugin->opts(1, ini.c_str());
    plugin.reset();
    EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline) << "round " << round;
  }
  platform::SetFrontEnd(previous);
  std::remove(ini.c_str());
}

INSTANTIATE_TEST_SUITE_P(Plugins, LifecycleTest,
                         ::testing::Values(PluginCase{"isi", "lifecycle/records.isi"},
                                           PluginCase{"cas", "lifecycle/records.CA"}),
                         [](const auto& param) { return std::string(param.param.filter); });

}  // namespace
