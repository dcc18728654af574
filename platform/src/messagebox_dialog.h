// A message box laid out as a dialog, so that the front ends that draw
// dialogs draw boxes the same way: caption, icon word, text, buttons.
#pragma once
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/messagebox.h"

namespace platform {

class FrontEnd;

class MessageBoxDialog {
 public:
  explicit MessageBoxDialog(const MessageBoxRequest& box);
  MessageBoxDialog(const MessageBoxDialog&) = delete;
  MessageBoxDialog& operator=(const MessageBoxDialog&) = delete;

  const DialogTemplate& Template() const { return template_; }
  // Runs the box through the front end's dialog loop; answers the button.
  int Run(FrontEnd& frontEnd);

 private:
  const MessageBoxRequest& box_;
  std::string icon_, text_;
  std::vector<DialogControl> controls_;
  DialogTemplate template_{};
};

// The buttons a style offers, in order (DefaultMessageAnswer says which one
// is the default).
struct MessageButton {
  int id;
  const char* label;  // with "&" before the mnemonic
};
int MessageButtons(unsigned style, MessageButton out[3]) noexcept;  // answers the count

// "(X)", "(?)", "(!)", "(i)" or "" for the icon of a style.
const char* IconWord(unsigned style);

}  // namespace platform
