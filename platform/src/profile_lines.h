// How a line of a profile (INI) file is read: a section header, a key line,
// or anything else. Shared by the reading and the writing routines so that
// both agree on what they find.
#pragma once
#include <string_view>

namespace platform::ini {

// Without blanks (space, tab, CR, LF) at either end.
std::string_view TrimBlanks(std::string_view s);
// Equal without regard to case.
bool SameName(std::string_view a, std::string_view b);
// The name of a "[name]" line, blanks around it removed; false for other lines.
bool SectionOf(std::string_view line, std::string_view& name);
// The key of a "key=value" line (blanks removed) and the offset just past the
// "="; false for other lines.
bool KeyOf(std::string_view line, std::string_view& key, std::size_t& valueAt);

}  // namespace platform::ini
