// Text helpers of the writers: the filters' 8-bit Windows-1252 text turned
// into UTF-8 and made one line, and ASCII stems for keys.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// UTF-8 of Windows-1252 text. The bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the code
// point of the same number; nothing is dropped.
std::string Utf8FromAnsi(std::string_view ansi);

// The text with blanks trimmed at both ends and every run of control
// characters and blanks inside made one space.
std::string OneLine(std::string_view text);

// Appends OneLine(Utf8FromAnsi(ansi)) to out, in one pass over the bytes and
// without a string of its own: what every field of a reference goes through.
void AppendOneLineUtf8(std::string& out, std::string_view ansi);
// The same written from to on, which has room for ansi.size() bytes and two
// more for each byte from 0x80 on (3 * ansi.size() is always enough), all of
// which it may write over; returns the end of what it wrote.
char* PutOneLineUtf8(char* to, std::string_view ansi);
// The same as the inside of a JSON string literal (without its quotes),
// in the same room: a converted text's only bytes that JSON escapes are '"'
// and '\\', each given a backslash before it.
char* PutOneLineJson(char* to, std::string_view ansi);
// The items of a list (its lines, split at each CR and each LF), each as
// PutOneLineUtf8 writes it, the empty ones left out and the others joined by
// the separator, written from to on: room for three bytes a byte and the
// separator once a line (3 * ansi.size() + separator.size() * (ansi.size() + 1)
// is always enough).
char* PutOneLineUtf8List(char* to, std::string_view ansi, std::string_view separator);
// A list of plain lines: printable ASCII and single blanks between them,
// each line parted from the next by CR LF alone, none empty. Its items are
// its lines as they are, and PutOneLineUtf8List with a two-byte separator
// is the list with each CR LF replaced by it: written so from to on (ansi.size()
// bytes), a block at a time with no step per item. Returns the end, or null
// when the list is not plain (to then holds nothing to keep).
char* PutPlainList(char* to, std::string_view ansi, char first, char second);
// True when OneLine(Utf8FromAnsi(ansi)) is not empty: a byte that is neither
// a control character nor a blank.
bool HasOneLineText(std::string_view ansi);

// Appends the lower-case ASCII letters and digits of 8-bit text to out,
// accented Windows-1252 letters folded to their base letters ("M\xFCller"
// gives "muller").
void AppendAsciiStem(std::string& out, std::string_view ansi);
// What AppendAsciiStem appends for one byte ("" for none).
std::string_view AsciiFold(char c);

// Copies n bytes, n below 16, as two moves that may overlap: no call and no
// loop for the short texts that most fields are.
inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}
