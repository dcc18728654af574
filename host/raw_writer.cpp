#include <cstdio>

#include "writer.h"

std::string JsonLatin1(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else if (c < 0x80) {
          out += static_cast<char>(c);
        } else {  // U+0080 to U+00FF in UTF-8
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
  return out + "\"";
}

namespace {

class RawWriter : public ReferenceWriter {
 public:
  explicit RawWriter(std::FILE* out) : out_(out) {}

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
    std::fwrite(line.data(), 1, line.size(), out_);
  }

 private:
  std::FILE* out_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRawWriter(std::FILE* out) {
  return std::make_unique<RawWriter>(out);
}
