// The dialog manager driven by the scripted front end: key translation,
// messages, results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_templates.h"
#include "platform/frontend.h"
#include "platform/loader.h"

namespace {

using namespace platform;

// What the test procedure does and saw.
struct ProcLog {
  bool cancelEnds = true;  // command 2 ends the dialog with 2
  std::vector<std::string> messages;
} procLog;

int TestProc(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case WM_INITDIALOG:
      procLog.messages.push_back("init");
      return 1;
    case WM_DESTROY:
      procLog.messages.push_back("destroy");
      EndDialog(dialog, -5);  // too late: the result is already fixed
      return 1;
    case WM_COMMAND: {
      const int id = static_cast<int>(wParam);
      procLog.messages.push_back("command " + std::to_string(id));
      if (id == 1) EndDialog(dialog, testdlg::CheckedResult(dialog));
      if (id == 7) EndDialog(dialog, 7);
      if (id == 2 && procLog.cancelEnds) EndDialog(dialog, 2);
      return id == 1 || id == 7 || (id == 2 && procLog.cancelEnds);
    }
    default:
      return 0;
  }
}

class DialogKeys : public ::testing::Test {
 protected:
  void SetUp() override { procLog = {}; }
  void TearDown() override { SetFrontEnd(nullptr); }

  int Run(const std::string& keys, const DialogTemplate& t = testdlg::Template) {
    scripted_ = std::make_unique<ScriptedFrontEnd>(ScriptedFrontEnd::ParseKeys(keys));
    SetFrontEnd(scripted_.get());
    return DialogBox(&t, 0, &TestProc);
  }

  std::unique_ptr<ScriptedFrontEnd> scripted_;
};

struct KeyCase {
  const char* keys;
  int result;  // 100 + Alpha 1 + Beta 2 for OK; else the button's id
};

class DialogKeyTable : public DialogKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyTable, EndsWithTheExpectedResult) {
  EXPECT_EQ(Run(GetParam().keys), GetParam().result) << "keys: " << GetParam().keys;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTable,
    ::testing::Values(
        // The first tab stop (Alpha, not the label) has the focus at first.
        KeyCase{"Space Enter", 101},
        // Enter on a check box presses the default button.
        KeyCase{"Enter", 100},
        // Tab order and its wrapping: Alpha Beta OK Cancel Next Alpha.
        KeyCase{"Tab Space Enter", 102},
        KeyCase{"Tab Tab Tab Tab Tab Space Enter", 101},
        KeyCase{"Tab Tab Tab Enter", 2},
        KeyCase{"Shift+Tab Enter", 7},
        KeyCase{"Shift+Tab Shift+Tab Space", 2},
        // Space on a push button presses it; Enter on one presses it too.
        KeyCase{"Tab Tab Tab Tab Space", 7},
        // Space twice toggles back.
        KeyCase{"Space Space Enter", 100},
        // Mnemonics, either case, with or without Alt, toggle and press.
        KeyCase{"a b Enter", 103},
        KeyCase{"A Enter", 101},
        KeyCase{"Alt+b Enter", 102},
        KeyCase{"Alt+B b b Enter", 102},
        KeyCase{"n", 7},
        KeyCase{"N", 7},
        // A mnemonic moves the focus: Space then acts on Beta.
        KeyCase{"b Space Space Enter", 102},
        // A label's mnemonic moves the focus to the next tab stop.
        KeyCase{"Tab Tab o Space Enter", 101},
        // Letters without a control, and names that are no key, do nothing.
        KeyCase{"z Foo Space Enter", 101},
        KeyCase{"Escape", 2},
        KeyCase{"Close", 2},
        // Once the keys run out the batch answer is Enter.
        KeyCase{"Space", 101},
        KeyCase{"", 100}));

TEST_F(DialogKeys, MessagesArriveInOrder) {
  EXPECT_EQ(Run("Space Tab Space Enter"), 103);
  EXPECT_EQ(procLog.messages, (std::vector<std::string>{"init", "command 101", "command 102",
                                                        "command 1", "destroy"}));
}

TEST_F(DialogKeys, ProcedureThatIgnoresCancelKeepsTheDialogOpen) {
  procLog.cancelEnds = false;
  EXPECT_EQ(Run("Escape Close Space Enter"), 101);
  EXPECT_EQ(procLog.messages, (std::vector<std::string>{"init", "command 2", "command 2",
                                                        "command 101", "command 1", "destroy"}));
}

TEST_F(DialogKeys, EnterWithoutADefaultButtonSendsCommandOne) {
  EXPECT_EQ(Run("Space Enter", testdlg::NoDefault), 101);
  EXPECT_EQ(procLog.messages.back(), "destroy");
  EXPECT_EQ(procLog.messages[procLog.messages.size() - 2], "command 1");
}

int EndsAtOnce(DialogWindow* dialog, unsigned message, std::uintptr_t, std::intptr_t) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 42);
  return 1;
}

TEST_F(DialogKeys, EndDialogDuringInitialisationEndsWithoutKeys) {
  ScriptedFrontEnd scripted({"Space"});
  SetFrontEnd(&scripted);
  EXPECT_EQ(DialogBox(&testdlg::Template, 0, &EndsAtOnce), 42);
  EXPECT_TRUE(scripted.HasKeys());
}

int SetsControls(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  if (message == WM_INITDIALOG) {
    CheckDlgButton(dialog, 102, BST_CHECKED);
    CheckDlgButton(dialog, 999, BST_CHECKED);  // no such control: ignored
    SetDlgItemText(dialog, 104, "some text");
    SetDlgItemText(dialog, 999, "x");
  }
  if (message == WM_COMMAND && wParam == 1) {
    char small[5];
    EXPECT_EQ(GetDlgItemText(dialog, 104, small, sizeof small), 4);
    EXPECT_STREQ(small, "some");
    EXPECT_EQ(GetDlgItemText(dialog, 999, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 999), 0u);
    EndDialog(dialog, testdlg::CheckedResult(dialog));
  }
  return 1;
}

TEST_F(DialogKeys, ControlStateSetByTheProcedure) {
  ScriptedFrontEnd scripted({"Enter"});
  SetFrontEnd(&scripted);
  EXPECT_EQ(DialogBox(&testdlg::Template, 0, &SetsControls), 102);
}

TEST(DialogBoxFailure, AnswersMinusOneWhenTheDialogCannotBeCreated) {
  constexpr DialogTemplate negative = {"BAD", "Bad", 0, 0, -4, 10, WS_POPUP, nullptr, 0};
  constexpr DialogTemplate noControls = {"BAD", "Bad", 0, 0, 40, 10, WS_POPUP, nullptr, 3};
  EXPECT_EQ(DialogBox(nullptr, 0, &TestProc), -1);
  EXPECT_EQ(DialogBox(&negative, 0, &TestProc), -1);
  EXPECT_EQ(DialogBox(&noControls, 0, &TestProc), -1);
  EXPECT_EQ(DialogBox(&testdlg::Template, 0, nullptr), -1);
  EXPECT_EQ(DialogBox(static_cast<ModuleHandle>(nullptr), "TESTDLG", 0, &TestProc), -1);
}

TEST(DialogProcInstance, IsTheProcedureItself) {
  const DialogProc instance = MakeProcInstance(&TestProc, nullptr);
  EXPECT_EQ(instance, &TestProc);
  FreeProcInstance(instance);
}

// The templates of a real plug-in, found by name through its export table.
class DialogResources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module_ = LoadLibrary(BIN_DIR "/libdialog_resources.so", &error);
    ASSERT_NE(module_, nullptr) << error;
  }
  void TearDown() override {
    FreeLibrary(module_);
    SetFrontEnd(nullptr);
  }
  ModuleHandle module_ = nullptr;
};

TEST_F(DialogResources, FindsTemplatesWithoutRegardToCase) {
  for (const char* name : {"TESTDLG", "TestDlg", "testdlg"}) {
    const DialogTemplate* found = FindDialogTemplate(module_, name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_STREQ(found->caption, "Test");
  }
  EXPECT_NE(FindDialogTemplate(module_, "nodefault"), nullptr);
  EXPECT_EQ(FindDialogTemplate(module_, "TESTDL"), nullptr);
  EXPECT_EQ(FindDialogTemplate(module_, "TESTDLGX"), nullptr);
  EXPECT_EQ(FindDialogTemplate(module_, nullptr), nullptr);
}

TEST_F(DialogResources, RunsATemplateByName) {
  ScriptedFrontEnd scripted({"b", "Enter"});
  SetFrontEnd(&scripted);
  EXPECT_EQ(DialogBox(module_, "TestDlg", 0, &TestProc), 102);
  EXPECT_EQ(DialogBox(module_, "Missing", 0, &TestProc), -1);
}

}  // namespace

namespace {

TEST(FrontEndChoice, KeysGiveTheScriptedFrontEnd) {
  const auto frontEnd = platform::MakeFrontEnd(std::string("Space Enter"));
  ASSERT_NE(dynamic_cast<platform::ScriptedFrontEnd*>(frontEnd.get()), nullptr);
  platform::SetFrontEnd(frontEnd.get());
  EXPECT_EQ(platform::DialogBox(&testdlg::Template, 0, &TestProc), 101);
  platform::SetFrontEnd(nullptr);
}

}  // namespace
