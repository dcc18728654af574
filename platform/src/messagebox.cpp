/*
 * Shows a message box through the current front end and works out its buttons and default answer
 * from the style bits. MessageBox fills in null texts, tells the observer and then asks the front
 * end, in that order, so the observer sees the box before it is answered.
 */
#include "platform/messagebox.h"

#include "messagebox_dialog.h"
#include "platform/frontend.h"

namespace platform {
namespace {
MessageBoxObserver observer = nullptr;
void* observerContext = nullptr;
}  // namespace

int MessageButtons(unsigned style, MessageButton out[3]) noexcept {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      out[0] = {IDOK, "OK"};
      out[1] = {IDCANCEL, "Cancel"};
      return 2;
    case MB_YESNOCANCEL:
      out[0] = {IDYES, "&Yes"};
      out[1] = {IDNO, "&No"};
      out[2] = {IDCANCEL, "Cancel"};
      return 3;
    case MB_YESNO:
      out[0] = {IDYES, "&Yes"};
      out[1] = {IDNO, "&No"};
      return 2;
    default:
      out[0] = {IDOK, "OK"};
      return 1;
  }
}

int DefaultMessageAnswer(unsigned style) noexcept {
  MessageButton buttons[3];
  const int count = MessageButtons(style, buttons);
  int index = 0;
  if ((style & MB_DEFMASK) == MB_DEFBUTTON2) index = 1;
  if ((style & MB_DEFMASK) == MB_DEFBUTTON3) index = 2;
  // A default beyond the last button falls back to the first: MB_YESNO with MB_DEFBUTTON3 has
  // index 2 but 2 buttons, so the answer is IDYES.
  if (index >= count) index = 0;
  return buttons[index].id;
}

int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) noexcept {
  try {
    MessageBoxRequest box;
    box.owner = owner;
    box.caption = caption != nullptr ? caption : DefaultMessageCaption;
    box.text = text != nullptr ? text : "";
    box.style = style;
    if (observer != nullptr) observer(box, observerContext);
    return CurrentFrontEnd().ShowMessageBox(box);
  } catch (...) {
    // No exception may leave a noexcept function, so a failure answers 0.
    return 0;
  }
}

void SetMessageBoxObserver(MessageBoxObserver newObserver, void* context) noexcept {
  observer = newObserver;
  observerContext = context;
}

}  // namespace platform
