// The page's front end of the dialog manager: each dialog and message box is
// described as JSON for the page, which draws it as HTML at its template's
// layout and sends back what the user does (a key, or a click on a control).
// The dialog manager applies it by the same rules as for the terminal.
#pragma once
#include <functional>
#include <string>

#include "dialog_window.h"
#include "platform/frontend.h"

class HtmlFrontEnd : public platform::FrontEnd {
 public:
  int ShowMessageBox(const platform::MessageBoxRequest& box) override;
  void RunDialog(platform::DialogWindow& dialog) override;

  // Called as each window closes, for counting what the user chose.
  std::function<void(const platform::DialogWindow&)> onClosed;

 private:
  int windows_ = 0;  // windows opened so far; each has its own number
};

// The window as the page draws it: the template's caption, size and style,
// each control with its state (display text, mnemonic, check mark) and the
// focus; for a message box its icon and text. Texts in UTF-8.
std::string DescribeDialog(const platform::DialogWindow& dialog, int window);

// Applies one action of the page ("Click:N" or a key name) to the dialog;
// answers false for one that means nothing.
bool ApplyPageAction(platform::DialogWindow& dialog, const std::string& action);
