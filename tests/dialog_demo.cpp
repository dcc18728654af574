// Shows the test dialog in the terminal it runs in, then prints how it ended:
//   result=N alpha=0|1 beta=0|1
// Command 1 ends it with its check marks, 2 and 7 with their ids.
#include <cstdio>

#include "dialog_templates.h"
#include "platform/frontend.h"

namespace {

int alpha = 0, beta = 0;

int DemoProc(platform::DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  if (message == platform::WM_INITDIALOG) {
    platform::CheckDlgButton(dialog, 102, platform::BST_CHECKED);
    platform::SetDlgItemText(dialog, 104, "field");
    return 1;
  }
  if (message != platform::WM_COMMAND) return 0;
  alpha = platform::IsDlgButtonChecked(dialog, 101) != 0;
  beta = platform::IsDlgButtonChecked(dialog, 102) != 0;
  const int id = static_cast<int>(wParam);
  if (id == 1 || id == 2 || id == 7) platform::EndDialog(dialog, id);
  return 1;
}

}  // namespace

int main() {
  platform::TerminalFrontEnd terminal;
  platform::SetFrontEnd(&terminal);
  const int result = platform::DialogBox(&testdlg::Template, 0, &DemoProc);
  platform::SetFrontEnd(nullptr);
  std::printf("result=%d alpha=%d beta=%d\n", result, alpha, beta);
  return 0;
}
