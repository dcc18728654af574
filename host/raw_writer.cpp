#include <cstdio>

#include "writer.h"

// Byte n stands for U+00nn: bytes from 0x80 on take two bytes in UTF-8.
std::string JsonLatin1(const std::string& bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      utf8 += ch;
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return JsonUtf8(utf8);
}

namespace {

class RawWriter : public ReferenceWriter {
 public:
  explicit RawWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    std::string line = "{\"status\":" + std::to_string(ref.status) +
                       ",\"kind\":" + std::to_string(ref.kind) + ",\"slots\":[";
    for (std::size_t i = 0; i < ref.slots.size(); ++i) {
      if (i > 0) line += ',';
      line += ref.slots[i] ? JsonLatin1(*ref.slots[i]) : "null";
    }
    line += "],\"boxes\":[";
    for (std::size_t i = 0; i < ref.boxes.size(); ++i) {
      if (i > 0) line += ',';
      line += "{\"caption\":" + JsonLatin1(ref.boxes[i].caption) +
              ",\"text\":" + JsonLatin1(ref.boxes[i].text) + "}";
    }
    line += "]}\n";
    out_.Put(line);
  }

 private:
  OutputSink& out_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRawWriter(OutputSink& out) {
  return std::make_unique<RawWriter>(out);
}
