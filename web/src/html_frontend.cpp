/*
 * Turns a dialog's state into JSON for the page and the page's answer back into dialog input. One
 * loop per window sends the full state, waits for an action and applies it, until the dialog has
 * ended. The page keeps no state that counts here: each round describes the dialog afresh.
 */
#include "html_frontend.h"

#include <string>

#include "messagebox_dialog.h"
#include "page_imports.h"
#include "platform/keys.h"
#include "text.h"
#include "json.h"
#include "writer.h"

using namespace platform;

namespace {

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::AutoCheckBox: return "checkbox";
    case ControlKind::PushButton: return "button";
    case ControlKind::DefPushButton: return "default";
    case ControlKind::StaticText: return "text";
    case ControlKind::GroupBox: return "group";
    case ControlKind::WhiteRect: return "white";
  }
  // Reached only by a value outside the cases above, which is then drawn as plain text.
  return "text";
}

bool IsClickable(ControlKind kind) {
  return kind == ControlKind::AutoCheckBox || kind == ControlKind::PushButton ||
         kind == ControlKind::DefPushButton;
}

std::string Json(const std::string& ansi) { return JsonUtf8(Utf8FromAnsi(ansi)); }

// The name goes in unescaped, so it must need no JSON escaping.
std::string Field(const char* name, long value) {
  return std::string("\"") + name + "\":" + std::to_string(value);
}

std::string DescribeControl(const ControlState& state) {
  const DialogControl& c = *state.control;
  int mnemonicAt = -1;
  const std::string label = DisplayText(state.text, &mnemonicAt);
  // The mnemonic's index counts UTF-8 characters, as the page's text does.
  const std::string before = Utf8FromAnsi(label.substr(0, mnemonicAt < 0 ? 0 : mnemonicAt));
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). With "Größ" before the
  // mnemonic, six bytes give 4.
  long characters = 0;
  for (const char ch : before) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  // A mnemonic of -1 means none, as 0 is the first character.
  return "{" + Field("id", c.id) + ",\"kind\":\"" + KindName(c.kind) + "\",\"label\":" + Json(label) + "," +
         Field("mnemonic", mnemonicAt < 0 ? -1 : characters) + "," + Field("x", c.x) + "," + Field("y", c.y) +
         "," + Field("cx", c.cx) + "," + Field("cy", c.cy) + "," + Field("style", static_cast<long>(c.style)) +
         "," + Field("check", static_cast<long>(state.check)) + "}";
}

}  // namespace

std::string DescribeDialog(const DialogWindow& dialog, int window) {
  const DialogTemplate& t = dialog.Template();
  std::string out = "{" + Field("window", window) + ",\"name\":" + Json(t.name != nullptr ? t.name : "") +
                    ",\"caption\":" + Json(t.caption != nullptr ? t.caption : "") + "," + Field("cx", t.cx) +
                    "," + Field("cy", t.cy) + "," + Field("style", static_cast<long>(t.style)) + "," +
                    Field("focus", dialog.Focus());
  if (const MessageBoxRequest* box = dialog.Box()) {
    out += ",\"box\":{\"icon\":" + Json(IconWord(box->style)) + ",\"text\":" + Json(box->text) + "," +
           Field("style", static_cast<long>(box->style)) + "}";
  }
  out += ",\"controls\":[";
  const auto& controls = dialog.Controls();
  // The order matters: a control's place in this array is the N the page sends in "Click:N".
  for (std::size_t i = 0; i < controls.size(); ++i) out += (i > 0 ? "," : "") + DescribeControl(controls[i]);
  return out + "]}";
}

bool ApplyPageAction(DialogWindow& dialog, const std::string& action) {
  constexpr std::string_view Click = "Click:";
  if (action.starts_with(Click)) {
    // A click focuses the control and presses it, as Space on it would.
    const std::string number = action.substr(Click.size());
    // Six digits at most keep std::stoul within range, so it cannot throw: "Click:12" gives 12,
    // while "Click:", "Click:-1" and "Click:1234567" are refused.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 6)
      return false;
    const std::size_t index = std::stoul(number);
    if (index >= dialog.Controls().size()) return false;
    const DialogControl& control = *dialog.Controls()[index].control;
    if (!IsClickable(control.kind)) return false;
    dialog.SetFocusId(control.id);
    // Focus is set by id but the click names an index. Unless the focus landed on that very
    // control, Space would go to another one.
    if (dialog.Focus() != static_cast<int>(index)) return false;
    dialog.HandleKey(Key{KeyKind::Space});
    return true;
  }
  const auto key = ParseKeyName(action);
  if (!key) return false;
  dialog.HandleKey(*key);
  return true;
}

int HtmlFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  MessageBoxDialog dialog(box);
  return dialog.Run(*this);
}

void HtmlFrontEnd::RunDialog(DialogWindow& dialog) {
  // A local copy, so this window keeps its number even if another opens before it closes.
  const int window = ++windows_;
  char action[64];
  while (!dialog.Ended()) {
    page_dialog_event(DescribeDialog(dialog, window).c_str(), action, sizeof action);
    // The answer is ignored: an action that means nothing just leads to another round with the
    // dialog described again.
    ApplyPageAction(dialog, action);
  }
  page_dialog_closed(window);
  // Calling an empty std::function would throw, hence the test.
  if (onClosed) onClosed(dialog);
}
