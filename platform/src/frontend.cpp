#include "platform/frontend.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace platform {
namespace {

BatchFrontEnd batchFrontEnd;
FrontEnd* current = nullptr;

// The text as a person should read it: CR LF and lone CR become new lines.
std::string ReadableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string PlainLabel(const char* label) {
  std::string out;
  for (const char* p = label; *p != '\0'; ++p)
    if (*p != '&') out += *p;
  return out;
}

char MnemonicOf(const char* label) {
  for (const char* p = label; *p != '\0'; ++p)
    if (*p == '&' && p[1] != '\0') return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
  return '\0';
}

}  // namespace

FrontEnd& CurrentFrontEnd() noexcept { return current != nullptr ? *current : batchFrontEnd; }

FrontEnd* SetFrontEnd(FrontEnd* frontEnd) noexcept {
  FrontEnd* previous = current;
  current = frontEnd;
  return previous;
}

int BatchFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  const int answer = DefaultMessageAnswer(box.style);
  MessageButton buttons[3];
  const int count = MessageButtons(box.style, buttons);
  std::string chosen;
  for (int i = 0; i < count; ++i)
    if (buttons[i].id == answer) chosen = PlainLabel(buttons[i].label);
  std::fprintf(stderr, "[%s] %s\n  (answered %s)\n", box.caption.c_str(),
               ReadableText(box.text).c_str(), chosen.c_str());
  return answer;
}

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<std::string> keys)
    : keys_(keys.begin(), keys.end()) {}

std::vector<std::string> ScriptedFrontEnd::ParseKeys(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream in(text);
  for (std::string key; in >> key;) keys.push_back(key);
  return keys;
}

std::string ScriptedFrontEnd::NextKey() {
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

int ScriptedFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  shown_.push_back(box);
  MessageButton buttons[3];
  const int count = MessageButtons(box.style, buttons);
  int focus = 0;
  for (int i = 0; i < count; ++i)
    if (buttons[i].id == DefaultMessageAnswer(box.style)) focus = i;
  while (HasKeys()) {
    const std::string key = NextKey();
    if (key == "Enter" || key == "Space") return buttons[focus].id;
    if (key == "Tab") focus = (focus + 1) % count;
    if (key == "Shift+Tab") focus = (focus + count - 1) % count;
    if (key == "Escape" || key == "Close") {
      for (int i = 0; i < count; ++i)
        if (buttons[i].id == IDCANCEL) return IDCANCEL;
      if (count == 1) return buttons[0].id;
    }
    if (key.size() == 1) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
      for (int i = 0; i < count; ++i)
        if (MnemonicOf(buttons[i].label) == letter) return buttons[i].id;
    }
  }
  return batch_.ShowMessageBox(box);
}

}  // namespace platform
