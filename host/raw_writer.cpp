// The raw format: one JSON line per LOADREF outcome, its texts read as ISO-8859-1.
#include <string>

#include "json.h"
#include "writer.h"

namespace {

class RawWriter : public ReferenceWriter {
 public:
  explicit RawWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    line_ = "{\"status\":";
    line_ += std::to_string(ref.status);
    line_ += ",\"kind\":";
    line_ += std::to_string(ref.kind);
    line_ += ",\"slots\":[";
    for (std::size_t i = 0; i < ref.slots.size(); ++i) {
      if (i > 0) line_ += ',';
      if (ref.slots[i]) {
        AppendJsonLatin1(line_, *ref.slots[i]);
      } else {
        line_ += "null";
      }
    }
    line_ += "],\"boxes\":[";
    for (std::size_t i = 0; i < ref.boxes.size(); ++i) {
      if (i > 0) line_ += ',';
      line_ += "{\"caption\":";
      AppendJsonLatin1(line_, ref.boxes[i].caption);
      line_ += ",\"text\":";
      AppendJsonLatin1(line_, ref.boxes[i].text);
      line_ += '}';
    }
    line_ += "]}\n";
    out_.Put(line_);
  }

 private:
  OutputSink& out_;
  std::string line_;  // reused from reference to reference
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRawWriter(OutputSink& out) {
  return std::make_unique<RawWriter>(out);
}
