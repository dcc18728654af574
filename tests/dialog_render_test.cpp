// The scripted front end's screen: the layout the terminal draws, as text.
#include <gtest/gtest.h>

#include <iterator>

#include "dialog_templates.h"
#include "platform/frontend.h"

namespace {

using namespace platform;

class DialogRender : public ::testing::Test {
 protected:
  void TearDown() override { SetFrontEnd(nullptr); }
};

int FillsTheField(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, 104, "a longer text than fits");
    CheckDlgButton(dialog, 102, BST_CHECKED);
  }
  if (message == WM_COMMAND && (wParam == 1 || wParam == 2)) EndDialog(dialog, 0);
  return 1;
}

TEST_F(DialogRender, DrawsTheTemplateAtItsLayout) {
  ScriptedFrontEnd scripted({"a", "Escape"});
  SetFrontEnd(&scripted);
  DialogBox(&testdlg::Template, 0, &FillsTheField);
  ASSERT_EQ(scripted.Opened().size(), 1u);
  EXPECT_EQ(scripted.Opened()[0],
            "+------------ Test ------------+\n"
            "| Options:                     |\n"
            "|+----------------+            |\n"
            "|| [ ] Alpha      | [a longer] |\n"
            "||                |            |\n"
            "|| [X] Beta       |            |\n"
            "|+----------------+            |\n"
            "|   <[OK]>  < Cancel >< Next > |\n"
            "|                              |\n"
            "+------------------------------+\n");
  // After "a" Alpha is checked; Escape then closed the dialog.
  EXPECT_NE(scripted.Screen().find("|| [X] Alpha      |"), std::string::npos) << scripted.Screen();
}

constexpr std::uint32_t Child = WS_CHILD | WS_VISIBLE;
constexpr DialogControl ListControls[] = {
    {-1, ControlKind::StaticText, "Title of &it all", 4, 0, 72, 8, Child | SS_CENTER},
    {102, ControlKind::StaticText, nullptr, 4, 8, 48, 40, Child | WS_BORDER},
    // Wider than 4 units a cell, so that it wraps into its four rows.
    {103, ControlKind::StaticText, "a text cut at blanks and hard", 56, 8, 24, 32, Child},
    {2, ControlKind::PushButton, "&Stop", 4, 48, 40, 8, Child | WS_TABSTOP},
};
constexpr DialogTemplate List = {"LIST", "Lists", 0, 0, 80, 56, WS_POPUP | WS_CAPTION,
                                 ListControls, std::size(ListControls)};

int ShowsAList(DialogWindow* dialog, unsigned message, std::uintptr_t, std::intptr_t) {
  if (message == WM_INITDIALOG) SetDlgItemText(dialog, 102, "Smith, J.\r\nJones, A.\r\nLee, B.\r\nMore");
  if (message == WM_COMMAND) EndDialog(dialog, 2);
  return 1;
}

TEST_F(DialogRender, FramesTallFieldsAndPutsListItemsOnTheirOwnLines) {
  ScriptedFrontEnd scripted({"Enter"});
  SetFrontEnd(&scripted);
  EXPECT_EQ(DialogBox(&List, 0, &ShowsAList), 2);
  EXPECT_EQ(scripted.Opened().at(0),
            "+------- Lists --------+\n"
            "|   Title of it all    |\n"
            "| +-----------+a text  |\n"
            "| |Smith, J.  |cut at  |\n"
            "| |Jones, A.  |blanks  |\n"
            "| |Lee, B.    |and hard|\n"
            "| +-----------+        |\n"
            "|  < Stop >            |\n"
            "+----------------------+\n");
}

constexpr DialogControl FitControls[] = {
    {-1, ControlKind::GroupBox, nullptr, 2, 0, 60, 32, Child},
    {101, ControlKind::AutoCheckBox, "&Long check box text", 6, 10, 52, 10, Child | WS_TABSTOP},
    {1, ControlKind::DefPushButton, "OK", 6, 32, 24, 8, Child | WS_TABSTOP},
};
constexpr DialogTemplate Fit = {"FIT", "Fit", 0, 0, 64, 56, WS_POPUP | WS_CAPTION, FitControls,
                                std::size(FitControls)};

int EndsAtOnce(DialogWindow* dialog, unsigned message, std::uintptr_t, std::intptr_t) {
  if (message == WM_COMMAND) EndDialog(dialog, 1);
  return 1;
}

// A text longer than its control at 4 units a cell: the dialog is laid out
// wider where the screen has room, else the text is cut at its control's
// edge, inside the frame around it; a screen smaller than the dialog shows
// a notice instead.
TEST_F(DialogRender, FitsEachTextIntoItsControlOrCutsItThere) {
  const struct {
    int width, height;
    const char* screen;
  } cases[] = {
      {0, 0,
       "+----------- Fit -----------+\n"
       "|+-------------------------+|\n"
       "|| [ ] Long check box text ||\n"
       "||                         ||\n"
       "|+-------------------------+|\n"
       "|    <[OK]>                 |\n"
       "|                           |\n"
       "|                           |\n"
       "+---------------------------+\n"},
      // As wide as the screen allows: the text is cut at its box, inside the frame.
      {22, 24,
       "+------- Fit --------+\n"
       "|+------------------+|\n"
       "||[ ] Long check bo ||\n"
       "||                  ||\n"
       "|+------------------+|\n"
       "|  <[OK]>            |\n"
       "|                    |\n"
       "|                    |\n"
       "+--------------------+\n"},
      // A short screen: without the empty rows below the button.
      {40, 7,
       "+----------- Fit -----------+\n"
       "|+-------------------------+|\n"
       "|| [ ] Long check box text ||\n"
       "||                         ||\n"
       "|+-------------------------+|\n"
       "|    <[OK]>                 |\n"
       "+---------------------------+\n"},
      {17, 24,
       "The terminal is\ntoo small for the\ndialog \"Fit\": it\nneeds 18 columns\nand 9 rows, and\nhas 17 by 24.\n"
       "Enlarge it to go\non, or press\nCtrl+C to end the\nprogram.\n"},
      {40, 6,
       "The terminal is too small for the dialog\n\"Fit\": it needs 29 columns and 7 rows,\nand has 40 by 6. "
       "Enlarge it to go on, or\npress Ctrl+C to end the program.\n"},
  };
  for (const auto& c : cases) {
    ScriptedFrontEnd scripted({"Enter"});
    scripted.SetScreenSize(c.width, c.height);
    SetFrontEnd(&scripted);
    DialogBox(&Fit, 0, &EndsAtOnce);
    EXPECT_EQ(scripted.Opened().at(0), c.screen) << c.width << " by " << c.height;
  }
}

}  // namespace
