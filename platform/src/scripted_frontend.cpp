/*
 * Runs dialogs from a queue of key names and records the boxes requested and the screens drawn.
 * Keys left when a dialog ends stay queued for the next one; a dialog still open when they run out
 * goes to the batch front end.
 */
#include <sstream>

#include "dialog_render.h"
#include "messagebox_dialog.h"
#include "platform/frontend.h"

namespace platform {

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<std::string> keys, bool quiet)
    : keys_(keys.begin(), keys.end()), batch_(quiet) {}

std::vector<std::string> ScriptedFrontEnd::ParseKeys(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream in(text);
  for (std::string key; in >> key;) keys.push_back(key);
  return keys;
}

std::string ScriptedFrontEnd::NextKey() {
  // The queue must not be empty here; RunDialog checks HasKeys() before each call.
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

int ScriptedFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  shown_.push_back(box);
  MessageBoxDialog dialog(box);
  return dialog.Run(*this);
}

namespace {

std::string DrawnText(const DialogWindow& dialog, int width, int height) {
  const DialogLayout layout = LayOutDialog(dialog, width, height);
  if (layout.fits) return RenderDialog(dialog, layout).PlainText();
  std::string text;
  for (const std::string& line : TooSmallNotice(dialog, layout, width, height)) text += line + '\n';
  return text;
}

}  // namespace

void ScriptedFrontEnd::RunDialog(DialogWindow& dialog) {
  // Drawn before any key is taken, so opened_ holds the dialog's first look while screen_ follows
  // each key.
  screen_ = DrawnText(dialog, width_, height_);
  opened_.push_back(screen_);
  while (!dialog.Ended() && HasKeys()) {
    // A name that is no key is passed over.
    if (const auto key = ParseKeyName(NextKey())) dialog.HandleKey(*key);
    screen_ = DrawnText(dialog, width_, height_);
  }
  if (!dialog.Ended()) batch_.RunDialog(dialog);
}

}  // namespace platform
