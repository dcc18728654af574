// The Chemical Abstracts library started afresh for each test, as the loader
// starts it (but for the check of the plug-in's own file, which the core has
// not), with a scripted front end answering its boxes. At the end of each test
// the exit procedures must give every block back.
#pragma once
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "cas_frame.h"
#include "platform/frontend.h"
#include "platform/heap.h"

inline constexpr const char* NoSettings = "/nonexistent/refimport.ini";
// A start line of an STN-style record.
inline const std::string Start = "L1 ANSWER 1 OF 2 COPYRIGHT 1995 ACS";

// The lines, each followed by end.
inline std::string Lines(std::initializer_list<std::string> lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

class CasLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HeapFailNever();
    baseline_ = platform::GetHeapStats().blocksInUse;
    CasCoreStartup();
    previous_ = platform::SetFrontEnd(&frontEnd_);
  }
  void TearDown() override {
    platform::SetFrontEnd(previous_);
    RunExitProcs();
    EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline_) << "blocks leaked";
    platform::HeapFailNever();
  }

  // A fresh front end that answers the next boxes and dialogs with the keys.
  void AnswerWith(const std::string& keys) {
    frontEnd_.~ScriptedFrontEnd();
    new (&frontEnd_) platform::ScriptedFrontEnd(platform::ScriptedFrontEnd::ParseKeys(keys));
  }

  platform::ScriptedFrontEnd frontEnd_{{}};
  platform::FrontEnd* previous_ = nullptr;
  std::int64_t baseline_ = 0;
};
