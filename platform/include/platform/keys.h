// The keys that front ends deliver to dialogs and message boxes, and their
// names as scripts write them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

enum class KeyKind { Enter, Escape, Tab, ShiftTab, Space, Close, Letter };

struct Key {
  KeyKind kind;
  char letter = '\0';  // for Letter: the character typed, in either case
};

// "Enter", "Escape", "Tab", "Shift+Tab", "Space", "Close", or one printable
// character (a mnemonic; "Alt+" in front is allowed). Null for anything else.
std::optional<Key> ParseKeyName(std::string_view name);
std::string KeyName(const Key& key);
// The names ParseKeyName takes, for a message: "Enter, Escape, ... or a
// letter".
std::string KeyNameList();

}  // namespace platform
#pragma GCC visibility pop
