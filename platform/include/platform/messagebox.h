// Message boxes. Styles and answers are this platform's own definitions; the
// values are the ones the plug-ins pass and expect.
#pragma once
#include <string>

#include "platform/types.h"

#pragma GCC visibility push(default)
namespace platform {

// Buttons (low four bits of the style).
inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_OKCANCEL = 0x0001;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_YESNO = 0x0004;
inline constexpr unsigned MB_TYPEMASK = 0x000F;
// Icons.
inline constexpr unsigned MB_ICONSTOP = 0x0010;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr unsigned MB_ICONINFORMATION = 0x0040;
inline constexpr unsigned MB_ICONMASK = 0x00F0;
// Default button.
inline constexpr unsigned MB_DEFBUTTON1 = 0x0000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x0100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x0200;
inline constexpr unsigned MB_DEFMASK = 0x0F00;
// Modality.
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;

// Answers (also the ids of the standard dialog buttons).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The caption used when the caller passes none.
inline constexpr const char* DefaultMessageCaption = "Error";

struct MessageBoxRequest {
  WindowHandle owner = 0;
  std::string caption;
  std::string text;
  unsigned style = MB_OK;
};

// Shows the box through the current front end; answers the button chosen, or
// 0 when the box could not be shown. A null caption is the default caption.
int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned style) noexcept;

// The button that is the default of a style: what a box answers when nobody
// chooses.
int DefaultMessageAnswer(unsigned style) noexcept;

// Someone who wants to know of every box shown (the host lists them per call).
using MessageBoxObserver = void (*)(const MessageBoxRequest& box, void* context);
void SetMessageBoxObserver(MessageBoxObserver observer, void* context) noexcept;

}  // namespace platform
#pragma GCC visibility pop
