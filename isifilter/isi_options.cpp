// The options word as the settings file holds it, and the options dialog
// "OPTDLG": three check boxes for the three option bits, stored as one
// decimal digit in section "BIDS", key "Opts".
#include "isi_options.h"

#include <cstring>
#include <iterator>
#include <string>

#include "memory.h"
#include "platform/dialog.h"
#include "platform/filefailure.h"
#include "platform/format.h"
#include "platform/messagebox.h"
#include "platform/profile.h"

// Moves the options word between the settings file, memory and the three check boxes. Record
// reading fetches it through ReadIsiOptionsOnce, while the dialog fetches it afresh whenever it
// opens and writes it back on "Ok". The dialog procedure has no parameter for the path or the
// owner, so ShowIsiOptions leaves both in file-level variables before it calls DialogBox.
std::uint16_t IsiOptions = OptionsNotRead;
bool IsiOptionsRead = false;
platform::ModuleHandle IsiInstance = nullptr;

std::uint16_t ReadIsiOptions(const char* iniPath) {
  // The cast keeps the low 16 bits: 65543 from the call becomes 7.
  return static_cast<std::uint16_t>(
      platform::GetPrivateProfileInt("BIDS", "Opts", DefaultIsiOptions, iniPath));
}

void ReadIsiOptionsOnce(const char* iniPath) {
  // A later change to the settings file goes unseen until the dialog opens or IsiStartup clears
  // the flag.
  if (IsiOptionsRead) return;
  IsiOptions = ReadIsiOptions(iniPath);
  IsiOptionsRead = true;
}

namespace {

using namespace platform;

constexpr std::uint32_t CheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t ButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t LabelStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;

constexpr int UnreadBox = 101;
constexpr int LowerCaseBox = 102;
constexpr int DocTypeBox = 104;

constexpr DialogControl OptDlgControls[] = {
    {UnreadBox, ControlKind::AutoCheckBox, "Add \"&unread\" keyword to each reference", 9, 10, 141, 10,
     CheckBoxStyle},
    {LowerCaseBox, ControlKind::AutoCheckBox, "&Convert fields to lower case", 9, 25, 103, 10, CheckBoxStyle},
    {DocTypeBox, ControlKind::AutoCheckBox, "Add &document type as a keyword", 9, 41, 140, 10, CheckBoxStyle},
    {IDOK, ControlKind::DefPushButton, "Ok", 88, 63, 32, 20, ButtonStyle},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 123, 63, 32, 20, ButtonStyle},
    {103, ControlKind::GroupBox, nullptr, 5, 3, 149, 53, WS_CHILD | WS_VISIBLE},
    {105, ControlKind::WhiteRect, nullptr, 5, 61, 76, 23, WS_CHILD | WS_VISIBLE},
    {-1, ControlKind::StaticText, "refimport team", 13, 74, 58, 7, LabelStyle},
    {-1, ControlKind::StaticText, "Version 1.21", 25, 64, 41, 8, LabelStyle},
};

// The settings file's path and the dialog's owner while the dialog is open.
char* DialogIniPath = nullptr;
WindowHandle DialogOwner = 0;

// The options chosen are kept for this session all the same.
void ShowSaveFailure() {
  const std::string why = LastFileFailure().text;
  // DialogIniPath must still be set here, as it stands in when the failure has no text.
  const std::string text = "The options could not be stored in the settings file: " +
                           (why.empty() ? std::string(DialogIniPath) : why) + ".";
  MessageBox(DialogOwner, text.c_str(), "BIDS Import options", MB_OK | MB_ICONSTOP);
}

// Only the bit asked for counts: a stored 13 (8 + 4 + 1) ticks the unread and document type boxes,
// and the 8 shows nowhere.
unsigned BoxFor(std::uint16_t bit) { return (IsiOptions & bit) ? BST_CHECKED : BST_UNCHECKED; }

int OptionsDialogProc(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case WM_INITDIALOG:
      // This replaces the word in memory even if the user then cancels; Cancel does not bring the
      // earlier word back.
      IsiOptions = ReadIsiOptions(DialogIniPath);
      IsiOptionsRead = true;
      CheckDlgButton(dialog, UnreadBox, BoxFor(OptUnread));
      CheckDlgButton(dialog, LowerCaseBox, BoxFor(OptLowerCase));
      CheckDlgButton(dialog, DocTypeBox, BoxFor(OptDocTypeAsKeyword));
      return 0;
    case WM_COMMAND:
      if (wParam == IDOK) {
        const unsigned docType = IsDlgButtonChecked(dialog, DocTypeBox);
        const unsigned lowerCase = IsDlgButtonChecked(dialog, LowerCaseBox);
        const unsigned unread = IsDlgButtonChecked(dialog, UnreadBox);
        // The weights match the option bits, and a two-state box gives 0 or 1: document type and
        // unread ticked make 4 + 0 + 1 = 5. Higher bits read from the file are dropped.
        IsiOptions = static_cast<std::uint16_t>(4 * docType + 2 * lowerCase + unread);
        char value[4];  // at most three digits and a NUL
        wsprintf(value, sizeof value, "%u", static_cast<unsigned>(IsiOptions));
        if (WritePrivateProfileString("BIDS", "Opts", value, DialogIniPath) == 0) ShowSaveFailure();
        EndDialog(dialog, IDOK);
        return 1;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return 1;
      }
      return 0;
    case WM_DESTROY:
      // ShowIsiOptions ignores the dialog's result, so IDCANCEL here does not undo an "Ok".
      EndDialog(dialog, IDCANCEL);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// The name must equal the one ShowIsiOptions passes to DialogBox, which finds the template by it.
const DialogTemplate OptDlgTemplate = {
    "OPTDLG", "BIDS Import options", 18, 18, 159, 88,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, OptDlgControls, std::size(OptDlgControls)};

void ShowIsiOptions(WindowHandle owner, const char* iniPath) {
  // Counts the NUL, and is kept because FreeMem needs the size that was allocated.
  const std::size_t size = std::strlen(iniPath) + 1;
  DialogIniPath = static_cast<char*>(GetMem(size));
  std::memcpy(DialogIniPath, iniPath, size);
  DialogOwner = owner;
  const DialogProc proc = MakeProcInstance(&OptionsDialogProc, IsiInstance);
  // Returns only once the dialog has ended, so the procedure instance and the path copy can be
  // released after it, not before.
  DialogBox(IsiInstance, "OPTDLG", owner, proc);
  FreeProcInstance(proc);
  FreeMem(DialogIniPath, size);
  DialogIniPath = nullptr;
}
