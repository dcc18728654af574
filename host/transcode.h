// Turning a file as people keep it into the text the filters read: Windows-1252
// whose lines end in CR or CR LF. A Transcoder is fed the file block by block
// and carries its state across block edges (a CR at a block's end, a character
// cut by one).
#pragma once
#include <iconv.h>
#include <locale.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class LineEnds {
  Auto,  // a file whose first line end is a bare LF gets CR LF for every bare LF
  AsIs,  // line ends reach the filter as they are
};

struct InputSettings {
  LineEnds lineEnds = LineEnds::Auto;
  // "auto", or a character set name iconv knows ("utf-8", "cp850", ...).
  std::string encoding = "auto";
};

// The names the --encoding choice "auto" resolves to.
inline constexpr const char* Utf8Name = "UTF-8";
inline constexpr const char* Windows1252Name = "WINDOWS-1252";

// True for "auto" and for every name iconv can convert from.
bool KnownEncoding(const std::string& name);

// The character set of a file for --encoding auto, from its first bytes:
// UTF-8 when they begin with a UTF-8 byte order mark, or when they hold bytes
// above 0x7F and all of them form valid UTF-8 (a character cut at the end of
// the bytes counts as valid when cutAtEnd); Windows-1252 otherwise.
const char* GuessEncoding(std::string_view start, bool cutAtEnd);

class Transcoder {
 public:
  // encoding: a name iconv knows ("auto" already resolved). UTF-8 is decoded
  // here so that a byte that is not valid UTF-8 can be taken as Windows-1252;
  // Windows-1252 passes unchanged.
  Transcoder(const std::string& encoding, LineEnds lineEnds);
  ~Transcoder();
  Transcoder(const Transcoder&) = delete;
  Transcoder& operator=(const Transcoder&) = delete;

  // Appends the converted text of the next block of the file to out.
  void Convert(const char* data, std::size_t size, std::string& out);
  // At the end of the file: appends what a character cut by the end leaves.
  void Finish(std::string& out);
  // Characters that Windows-1252 lacks, written as their transliteration or "?".
  long Replaced() const { return replaced_; }
  // True when from here on every byte passes unchanged.
  bool PassesThrough() const { return charset_ == Charset::Windows1252 && ends_ == Ends::AsIs; }
  // True when part of a character waits for the next block.
  bool Holding() const { return have_ > 0 || !carry_.empty(); }

 private:
  enum class Charset { Windows1252, Utf8, Iconv };
  enum class Ends { Undecided, Unix, AsIs };

  void DecodeUtf8(const unsigned char* data, std::size_t size, std::string& out);
  void KeepBrokenSequence(std::string& out);
  void DecodeIconv(const char* data, std::size_t size, std::string& out);
  void PutCodePoints(const char* utf32, std::size_t bytes, std::string& out);
  void PutCodePoint(std::uint32_t c, std::string& out);
  void Transliterate(std::uint32_t c, std::string& out);
  void EndLines(std::string_view text, std::string& out);

  Charset charset_;
  Ends ends_;
  bool afterCr_ = false;   // the last byte put out was a CR
  bool atStart_ = true;    // no character yet: a byte order mark is dropped
  long replaced_ = 0;
  std::string text_;       // a block's text before its line ends are seen to
  // UTF-8: the bytes of a character not yet complete.
  unsigned char sequence_[4] = {};
  int have_ = 0;
  int need_ = 0;
  // Other character sets: iconv to UTF-32, and the bytes of a character cut
  // by the block's end.
  iconv_t decoder_ = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  std::string carry_;
  // Transliteration to Windows-1252, opened when first needed, and the
  // locales whose tables it uses.
  iconv_t translit_ = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
  locale_t translitLocales_[2] = {nullptr, nullptr};
  bool translitTried_ = false;
};
