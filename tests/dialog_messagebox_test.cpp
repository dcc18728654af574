// Message boxes through the scripted front end, laid out as dialogs, and keys
// shared by boxes and dialogs in the order they are shown.
#include <gtest/gtest.h>

#include "dialog_templates.h"
#include "platform/frontend.h"

namespace {

using namespace platform;

// One row of the table below. The style goes to MessageBox unchanged, keys is a blank-separated
// list for ParseKeys, and answer is the ID that MessageBox must return.
struct BoxCase {
  unsigned style;
  const char* keys;
  int answer;
};

class MessageBoxKeys : public ::testing::TestWithParam<BoxCase> {
 protected:
  // The front end is a local of the test body, so the pointer kept by SetFrontEnd has to be
  // cleared before a later test shows a box.
  void TearDown() override { SetFrontEnd(nullptr); }
};

TEST_P(MessageBoxKeys, AnswerTheButtonChosen) {
  ScriptedFrontEnd scripted(ScriptedFrontEnd::ParseKeys(GetParam().keys));
  SetFrontEnd(&scripted);
  EXPECT_EQ(MessageBox(0, "Text", "Caption", GetParam().style), GetParam().answer)
      << "keys: " << GetParam().keys;
  // A box that closes too early can still give a plausible answer, but it leaves keys behind. If
  // Escape ended the Yes/No box in "Escape Tab Enter", two keys would remain.
  EXPECT_FALSE(scripted.HasKeys());
}

// With two buttons the focus wraps, so Tab and Shift+Tab both lead from OK to Cancel.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxKeys,
    ::testing::Values(BoxCase{MB_OK, "Enter", IDOK}, BoxCase{MB_OK, "Escape", IDOK},
                      BoxCase{MB_OK, "Close", IDOK}, BoxCase{MB_OKCANCEL, "Escape", IDCANCEL},
                      BoxCase{MB_OKCANCEL, "Tab Enter", IDCANCEL},
                      BoxCase{MB_OKCANCEL, "Shift+Tab Space", IDCANCEL},
                      BoxCase{MB_YESNO, "Enter", IDYES},
                      BoxCase{MB_YESNO | MB_DEFBUTTON2, "Enter", IDNO},
                      // Yes and No have no cancel: Escape leaves the box open.
                      BoxCase{MB_YESNO, "Escape Tab Enter", IDNO},
                      BoxCase{MB_YESNOCANCEL, "n", IDNO}, BoxCase{MB_YESNOCANCEL, "Alt+Y", IDYES},
                      BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, "Enter", IDCANCEL},
                      // Without keys: the default button.
                      BoxCase{MB_YESNO | MB_DEFBUTTON2, "", IDNO}));

TEST(MessageBoxScreen, ShowsCaptionIconTextAndButtons) {
  ScriptedFrontEnd scripted({"Enter"});
  SetFrontEnd(&scripted);
  // The CR LF pair must start a new row, and that row lines up under the first line's text, not
  // under the icon.
  MessageBox(0, "First line\r\nsecond line", "Careful", MB_YESNO | MB_ICONEXCLAMATION);
  SetFrontEnd(nullptr);
  ASSERT_EQ(scripted.Shown().size(), 1u);
  EXPECT_EQ(scripted.Shown()[0].caption, "Careful");
  EXPECT_EQ(scripted.Opened().at(0),
            "+------- Careful --------+\n"
            "|                        |\n"
            "|  (!)  First line       |\n"
            "|       second line      |\n"
            "|                        |\n"
            "|    <[Yes]>  < No >     |\n"
            "|                        |\n"
            "+------------------------+\n");
}

TEST(MessageBoxScreen, WrapsLongTextAtBlanks) {
  ScriptedFrontEnd scripted({"Enter"});
  SetFrontEnd(&scripted);
  // The text is 50 + 1 + 50 = 101 characters with one blank in it. The break must fall there, and
  // the blank itself is on neither row.
  const std::string text(50, 'a');
  MessageBox(0, (text + " " + text).c_str(), nullptr, MB_OK);
  SetFrontEnd(nullptr);
  const std::string& screen = scripted.Opened().at(0);
  // No caption was given, and the box then carries the title Error.
  EXPECT_NE(screen.find(" Error "), std::string::npos) << screen;
  EXPECT_NE(screen.find("|  " + text + "  |\n|  " + text + "  |"), std::string::npos) << screen;
}

// Next asks first; the box's answer ends the dialog.
int AsksBeforeNext(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  // The box opens while the dialog is still handling its command, so two windows are nested and
  // draw on one list of keys. The answer, IDYES or IDNO, becomes the dialog's result.
  if (message == WM_COMMAND && wParam == 7)
    EndDialog(dialog, MessageBox(0, "Really?", "Next", MB_YESNO | MB_ICONQUESTION));
  if (message == WM_COMMAND && wParam == 1) EndDialog(dialog, testdlg::CheckedResult(dialog));
  return 1;
}

TEST(SharedKeys, BoxesAndDialogsTakeTheKeysInTheOrderShown) {
  // Here a toggles Alpha, n presses Next and opens the box, Tab moves from Yes to No, and Enter
  // answers IDNO.
  ScriptedFrontEnd scripted(ScriptedFrontEnd::ParseKeys("a n Tab Enter"));
  SetFrontEnd(&scripted);
  EXPECT_EQ(DialogBox(&testdlg::Template, 0, &AsksBeforeNext), IDNO);
  EXPECT_EQ(scripted.Opened().size(), 2u);
  // Screens are recorded in the order of opening: the dialog is at 0, the box at 1.
  EXPECT_NE(scripted.Opened()[1].find("(?)  Really?"), std::string::npos) << scripted.Opened()[1];
  // Once the keys are used up the rest is answered as in batch: Enter, Yes.
  scripted = ScriptedFrontEnd(ScriptedFrontEnd::ParseKeys("n"));
  // The assignment above refilled the same object, so the pointer already given to SetFrontEnd
  // still holds.
  EXPECT_EQ(DialogBox(&testdlg::Template, 0, &AsksBeforeNext), IDYES);
  SetFrontEnd(nullptr);
}

}  // namespace
