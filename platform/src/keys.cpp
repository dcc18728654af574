/*
 * Translates between keys and their names, with one table serving both directions and the list of
 * names.
 */
#include "platform/keys.h"

namespace platform {
namespace {

struct NamedKey {
  std::string_view name;
  KeyKind kind;
};

constexpr NamedKey NamedKeys[] = {
    {"Enter", KeyKind::Enter}, {"Escape", KeyKind::Escape},   {"Tab", KeyKind::Tab},
    {"Shift+Tab", KeyKind::ShiftTab}, {"Space", KeyKind::Space}, {"Close", KeyKind::Close},
};

}  // namespace

std::optional<Key> ParseKeyName(std::string_view name) {
  // Compared with case, so "enter" is not a key.
  for (const NamedKey& named : NamedKeys)
    if (name == named.name) return Key{named.kind};
  // "Alt+c" and "c" give the same key, while "Alt+Enter" leaves five characters and is refused.
  if (name.starts_with("Alt+")) name.remove_prefix(4);
  if (name.size() == 1) {
    const auto c = static_cast<unsigned char>(name[0]);
    // Blanks, controls and bytes from 0x7F up are not taken as letters; the space bar has its own
    // name.
    if (c > ' ' && c < 0x7F) return Key{KeyKind::Letter, name[0]};
  }
  return std::nullopt;
}

std::string KeyName(const Key& key) {
  if (key.kind == KeyKind::Letter) return std::string(1, key.letter);
  for (const NamedKey& named : NamedKeys)
    if (named.kind == key.kind) return std::string(named.name);
  return {};
}

std::string KeyNameList() {
  std::string list;
  for (const NamedKey& named : NamedKeys) {
    list += named.name;
    list += ", ";
  }
  return list + "or one character for a mnemonic, such as c or Alt+c";
}

}  // namespace platform
