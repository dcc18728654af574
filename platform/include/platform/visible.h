// Texts shown to a person on a terminal (messages, boxes, a listing), with
// every control character made visible, so that no text read from a file or
// a file's name can move the cursor, retitle the window or ring the bell.
//
// The forms: a C0 control or DEL as \x1b (two lower-case hex digits), a C1
// control (U+0080 to U+009F) as \u009b, and a byte that is not part of UTF-8
// as \xff. Everything else is kept, backslashes too: the result is for
// reading, not for parsing back.
#pragma once
#include <string>
#include <string_view>

#pragma GCC visibility push(default)
namespace platform {

// UTF-8 text (any bytes) made visible. Line feeds stay line feeds when
// keepLineFeeds; else they are escaped like the other controls.
std::string VisibleText(std::string_view utf8, bool keepLineFeeds = false);

// Windows-1252 text (the texts of boxes and dialogs) in UTF-8, made visible
// the same way; the five bytes that Windows-1252 leaves undefined stand for
// the C1 controls of the same number.
std::string VisibleAnsiText(std::string_view ansi, bool keepLineFeeds = false);

// The Unicode character of a Windows-1252 byte (the undefined ones: the code
// point of the same number).
char32_t AnsiCharacter(unsigned char c) noexcept;

}  // namespace platform
#pragma GCC visibility pop
