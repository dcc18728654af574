// The raw format: one JSON line per LOADREF outcome, its texts read as ISO-8859-1.
#include <cstring>
#include <string_view>

#include "json.h"
#include "writer.h"

namespace {

// The line's fixed text, up to its first slot: {"status":255,"kind":255,"slots":[
// and from its last slot: ],"boxes":[ ... ]}\n, with room to spare.
constexpr std::size_t FrameBound = 64;
// A slot's comma or null; a box's braces, names and commas.
constexpr std::size_t SlotBound = 8;
constexpr std::size_t BoxBound = 32;

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* PutNumber(char* out, unsigned n) {
  if (n >= 100) *out++ = static_cast<char>('0' + n / 100);
  if (n >= 10) *out++ = static_cast<char>('0' + n / 10 % 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

class RawWriter : public ReferenceWriter {
 public:
  explicit RawWriter(OutputSink& out) : out_(out) {}

  // The line is written in place into the output, in room for its longest.
  void Write(const Reference& ref) override {
    std::size_t bound = FrameBound;
    for (const auto& slot : ref.slots) bound += SlotBound + (slot ? JsonLiteralBound(slot->size()) : 0);
    for (const ShownBox& box : ref.boxes)
      bound += BoxBound + JsonLiteralBound(box.caption.size()) + JsonLiteralBound(box.text.size());
    char* const start = out_.Room(bound);
    char* out = Put(start, "{\"status\":");
    out = PutNumber(out, ref.status);
    out = Put(out, ",\"kind\":");
    out = PutNumber(out, ref.kind);
    out = Put(out, ",\"slots\":[");
    for (std::size_t i = 0; i < ref.slots.size(); ++i) {
      if (i > 0) *out++ = ',';
      out = ref.slots[i] ? WriteJsonLatin1(out, *ref.slots[i]) : Put(out, "null");
    }
    out = Put(out, "],\"boxes\":[");
    for (std::size_t i = 0; i < ref.boxes.size(); ++i) {
      if (i > 0) *out++ = ',';
      out = Put(out, "{\"caption\":");
      out = WriteJsonLatin1(out, ref.boxes[i].caption);
      out = Put(out, ",\"text\":");
      out = WriteJsonLatin1(out, ref.boxes[i].text);
      *out++ = '}';
    }
    out = Put(out, "]}\n");
    out_.Keep(static_cast<std::size_t>(out - start));
  }

 private:
  OutputSink& out_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRawWriter(OutputSink& out) {
  return std::make_unique<RawWriter>(out);
}
