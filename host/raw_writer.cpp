#include "json.h"
#include "writer.h"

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
