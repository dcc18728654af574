// A filter plug-in loaded through the platform loader for each test, with
// settings files that are removed at the end and its options dialog driven
// by the scripted front end.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/frontend.h"
#include "plugin.h"
#include "support/run.h"

class LoadedPluginTest : public ::testing::Test {
 protected:
  explicit LoadedPluginTest(const char* filter) : filter_(filter) {}

  void SetUp() override {
    std::string error;
    plugin_ = FilterPlugin::Load(FindPlugin(filter_), error);
    ASSERT_TRUE(plugin_) << error;
  }
  void TearDown() override {
    plugin_.reset();
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  // A settings file with the content, removed at the end of the test.
  std::string Ini(const std::string& content) {
    files_.push_back(TempSettings(content));
    return files_.back();
  }

  // Runs OPTS with the keys; answers the dialog as it was drawn when it opened.
  std::string RunOptions(const std::string& ini, const std::string& keys) {
    platform::ScriptedFrontEnd scripted(platform::ScriptedFrontEnd::ParseKeys(keys));
    platform::FrontEnd* previous = platform::SetFrontEnd(&scripted);
    plugin_->opts(1, ini.c_str());
    platform::SetFrontEnd(previous);
    return scripted.Opened().empty() ? "" : scripted.Opened().front();
  }

  const char* filter_;
  std::unique_ptr<FilterPlugin> plugin_;
  std::vector<std::string> files_;
};
