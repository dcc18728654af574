// refimport's conversion of an input file: the first byte chooses the
// character set and the line-end rule, the second the block size, the rest is
// the file. Fed block by block, the text and the count of replaced characters
// must be those of the whole file fed at once; the filter choice by content
// must end on whatever the text holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "detect.h"
#include "transcode.h"

namespace {

const char* const Charsets[] = {nullptr, "UTF-8", "WINDOWS-1252", "CP850", "UTF-16", "SHIFT_JIS", "ISO-2022-JP"};

struct Result {
  std::string text;
  long replaced;
};

Result Convert(const std::string& encoding, LineEnds ends, const std::string& file, std::size_t block) {
  Transcoder transcoder(encoding, ends);
  Result r;
  for (std::size_t at = 0; at < file.size(); at += block)
    transcoder.Convert(file.data() + at, std::min(block, file.size() - at), r.text);
  transcoder.Finish(r.text);
  r.replaced = transcoder.Replaced();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char* charset = Charsets[(data[0] & 0x7F) % (sizeof Charsets / sizeof *Charsets)];
  const LineEnds ends = (data[0] & 0x80) != 0 ? LineEnds::AsIs : LineEnds::Auto;
  const std::size_t block = 1 + data[1] % 64;
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string encoding = charset != nullptr ? charset : GuessEncoding(file, false);

  const Result whole = Convert(encoding, ends, file, file.size() + 1);
  const Result blocks = Convert(encoding, ends, file, block);
  if (blocks.text != whole.text || blocks.replaced != whole.replaced) std::abort();
  if (encoding == "WINDOWS-1252" && ends == LineEnds::AsIs && whole.text != file) std::abort();
  MatchContent(whole.text);
  return 0;
}
