#include "transcode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

const iconv_t NoIconv = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// The characters of Windows-1252's bytes 0x80 to 0x9F. The five bytes it
// leaves undefined stand for the control characters of the same number, as
// Windows itself converts them.
constexpr std::uint16_t High1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of a character in Windows-1252, or -1 when it has none.
int To1252(std::uint32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i)
    if (High1252[i] == c) return 0x80 + i;
  return -1;
}

// The name without case, "-" and "_": "utf-8", "UTF8" and "utf_8" are one.
std::string Plain(const std::string& name) {
  std::string plain;
  for (char c : name)
    if (c != '-' && c != '_') plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return plain;
}

bool IsUtf8(const std::string& name) { return Plain(name) == "UTF8"; }
bool Is1252(const std::string& name) {
  const std::string plain = Plain(name);
  return plain == "WINDOWS1252" || plain == "CP1252" || plain == "MSANSI";
}

// The length of the UTF-8 sequence a lead byte starts, or 0 when it starts none.
int SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when b may be byte `index` (from 1) of the sequence that lead starts:
// no overlong form, no surrogate, nothing above U+10FFFF.
bool Continues(unsigned char lead, int index, unsigned char b) {
  if (index == 1) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  }
  return b >= 0x80 && b <= 0xBF;
}

std::uint32_t DecodeSequence(const unsigned char* s, int n) {
  std::uint32_t c = s[0] & (0x7F >> n);
  for (int i = 1; i < n; ++i) c = (c << 6) | (s[i] & 0x3F);
  return c;
}

}  // namespace

bool KnownEncoding(const std::string& name) {
  if (name == "auto") return true;
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == NoIconv) return false;
  iconv_close(cd);
  return true;
}

const char* GuessEncoding(std::string_view start, bool cutAtEnd) {
  const auto* p = reinterpret_cast<const unsigned char*>(start.data());
  const std::size_t n = start.size();
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return Utf8Name;
  bool high = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 0x80) continue;
    high = true;
    const int length = SequenceLength(p[i]);
    if (length == 0) return Windows1252Name;
    int k = 1;
    for (; k < length && i + k < n; ++k)
      if (!Continues(p[i], k, p[i + k])) return Windows1252Name;
    if (k < length && !cutAtEnd) return Windows1252Name;
    i += static_cast<std::size_t>(k - 1);
  }
  return high ? Utf8Name : Windows1252Name;
}

Transcoder::Transcoder(const std::string& encoding, LineEnds lineEnds)
    : charset_(IsUtf8(encoding) ? Charset::Utf8 : Is1252(encoding) ? Charset::Windows1252 : Charset::Iconv),
      ends_(lineEnds == LineEnds::AsIs ? Ends::AsIs : Ends::Undecided) {
  if (charset_ == Charset::Iconv) decoder_ = iconv_open("UTF-32LE", encoding.c_str());
}

Transcoder::~Transcoder() {
  if (decoder_ != NoIconv) iconv_close(decoder_);
  if (translit_ != NoIconv) iconv_close(translit_);
  for (locale_t locale : translitLocales_)
    if (locale != nullptr) freelocale(locale);
}

void Transcoder::Convert(const char* data, std::size_t size, std::string& out) {
  if (charset_ == Charset::Windows1252) {
    EndLines(std::string_view(data, size), out);
    return;
  }
  text_.clear();
  if (charset_ == Charset::Utf8)
    DecodeUtf8(reinterpret_cast<const unsigned char*>(data), size, text_);
  else
    DecodeIconv(data, size, text_);
  EndLines(text_, out);
}

void Transcoder::Finish(std::string& out) {
  text_.clear();
  KeepBrokenSequence(text_);
  if (!carry_.empty()) {  // a character cut by the end of the file
    carry_.clear();
    ++replaced_;
    text_ += '?';
  }
  if (decoder_ != NoIconv) {  // the shift state of a stateful character set
    char buffer[64];
    char* to = buffer;
    std::size_t room = sizeof buffer;
    iconv(decoder_, nullptr, nullptr, &to, &room);
    PutCodePoints(buffer, static_cast<std::size_t>(to - buffer), text_);
  }
  EndLines(text_, out);
}

void Transcoder::DecodeUtf8(const unsigned char* data, std::size_t size, std::string& out) {
  std::size_t i = 0;
  while (i < size) {
    const unsigned char b = data[i];
    if (have_ > 0) {
      if (!Continues(sequence_[0], have_, b)) {
        KeepBrokenSequence(out);  // b is looked at again as a byte of its own
        continue;
      }
      sequence_[have_++] = b;
      ++i;
      if (have_ == need_) {
        PutCodePoint(DecodeSequence(sequence_, need_), out);
        have_ = 0;
      }
      continue;
    }
    if (b < 0x80) {  // a run of ASCII at once
      std::size_t end = i + 1;
      while (end < size && data[end] < 0x80) ++end;
      out.append(reinterpret_cast<const char*>(data + i), end - i);
      atStart_ = false;
      i = end;
      continue;
    }
    ++i;
    if ((need_ = SequenceLength(b)) == 0) {
      out += static_cast<char>(b);  // not valid UTF-8: taken as Windows-1252
      atStart_ = false;
    } else {
      sequence_[have_++] = b;
    }
  }
}

// The bytes of a sequence that broke off, each taken as Windows-1252.
void Transcoder::KeepBrokenSequence(std::string& out) {
  if (have_ == 0) return;
  out.append(reinterpret_cast<const char*>(sequence_), static_cast<std::size_t>(have_));
  have_ = 0;
  atStart_ = false;
}

void Transcoder::DecodeIconv(const char* data, std::size_t size, std::string& out) {
  carry_.append(data, size);
  char* from = carry_.data();
  std::size_t left = carry_.size();
  while (left > 0) {
    char buffer[1024];
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t result = iconv(decoder_, &from, &left, &to, &room);
    const int error = errno;
    PutCodePoints(buffer, static_cast<std::size_t>(to - buffer), out);
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    if (error == EINVAL) break;  // cut by the block's end: kept for the next block
    // A byte that is no character of the set.
    ++replaced_;
    out += '?';
    atStart_ = false;
    ++from;
    --left;
  }
  carry_.erase(0, carry_.size() - left);
}

void Transcoder::PutCodePoints(const char* utf32, std::size_t bytes, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf32);
  for (std::size_t i = 0; i + 4 <= bytes; i += 4)
    PutCodePoint(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (static_cast<std::uint32_t>(p[i + 3]) << 24), out);
}

void Transcoder::PutCodePoint(std::uint32_t c, std::string& out) {
  const bool first = atStart_;
  atStart_ = false;
  if (first && c == 0xFEFF) return;  // the byte order mark
  if (const int byte = To1252(c); byte >= 0) {
    out += static_cast<char>(byte);
    return;
  }
  ++replaced_;
  Transliterate(c, out);
}

// iconv's transliteration, else "?". Its tables belong to a locale: C.UTF-8
// has those of the accented Latin letters, the C locale's own those of Greek
// and Cyrillic; the first that knows the character gives it. The run's own
// locale does not change the result.
void Transcoder::Transliterate(std::uint32_t c, std::string& out) {
  if (!translitTried_) {
    translitTried_ = true;
    translit_ = iconv_open("WINDOWS-1252//TRANSLIT", "UTF-32LE");
    translitLocales_[0] = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    translitLocales_[1] = newlocale(LC_CTYPE_MASK, "C", nullptr);
  }
  for (locale_t locale : translitLocales_) {
    if (translit_ == NoIconv || locale == nullptr) continue;
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                  static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
    char buffer[64];
    char* from = in;
    std::size_t left = sizeof in;
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const locale_t before = uselocale(locale);
    iconv(translit_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t result = iconv(translit_, &from, &left, &to, &room);
    uselocale(before);
    const std::string_view text(buffer, static_cast<std::size_t>(to - buffer));
    if (result != static_cast<std::size_t>(-1) && text != "?") {
      out.append(text);
      return;
    }
  }
  out += '?';
}

// A file whose first line end is a bare LF is a Unix text file: each LF that
// does not follow a CR becomes CR LF. Any other file passes as it is.
void Transcoder::EndLines(std::string_view text, std::string& out) {
  std::size_t i = 0;
  if (ends_ == Ends::Undecided) {
    i = std::min(text.find_first_of("\r\n"), text.size());
    out.append(text.substr(0, i));
    if (i == text.size()) return;
    ends_ = text[i] == '\n' ? Ends::Unix : Ends::AsIs;
  }
  if (ends_ == Ends::AsIs) {
    out.append(text.substr(i));
    if (!text.empty()) afterCr_ = text.back() == '\r';
    return;
  }
  while (i < text.size()) {
    const std::size_t lf = text.find('\n', i);
    if (lf == std::string_view::npos) {
      out.append(text.substr(i));
      afterCr_ = text.back() == '\r';
      return;
    }
    out.append(text.substr(i, lf - i));
    const bool afterCr = lf > i ? text[lf - 1] == '\r' : afterCr_;
    out += afterCr ? "\n" : "\r\n";
    afterCr_ = false;
    i = lf + 1;
  }
}
