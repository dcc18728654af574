// The raw format: one JSON line per LOADREF outcome, its texts read as ISO-8859-1.
#include <cstring>
#include <string_view>
#include <vector>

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

// A slot's text; data null where the slot has none.
struct SlotText {
  const char* data;
  std::size_t size;
};

class RawWriter : public ReferenceWriter {
 public:
  explicit RawWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    slots_.clear();
    for (const auto& slot : ref.slots)
      slots_.push_back(slot ? SlotText{slot->data(), slot->size()} : SlotText{nullptr, 0});
    WriteLine(ref);
  }

  // The texts are written from the filter's record; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    slots_.clear();
    for (int k = 1; k <= record.SlotCount(); ++k) {
      const char* text = record.Slot(k);
      slots_.push_back({text, text != nullptr ? std::strlen(text) : 0});
    }
    WriteLine(ref);
  }

 private:
  // The line of slots_ and of ref's status, kind and boxes, written in place
  // into the output, in room for its longest.
  void WriteLine(const Reference& ref) {
    std::size_t bound = FrameBound;
    for (const SlotText& slot : slots_) bound += SlotBound + (slot.data != nullptr ? JsonLiteralBound(slot.size) : 0);
    for (const ShownBox& box : ref.boxes)
      bound += BoxBound + JsonLiteralBound(box.caption.size()) + JsonLiteralBound(box.text.size());
    char* const start = out_.Room(bound);
    char* out = Put(start, "{\"status\":");
    out = PutNumber(out, ref.status);
    out = Put(out, ",\"kind\":");
    out = PutNumber(out, ref.kind);
    out = Put(out, ",\"slots\":[");
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (i > 0) *out++ = ',';
      const SlotText& slot = slots_[i];
      out = slot.data != nullptr ? WriteJsonLatin1(out, std::string_view(slot.data, slot.size)) : Put(out, "null");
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

  OutputSink& out_;
  std::vector<SlotText> slots_;  // the line's, reused from line to line
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRawWriter(OutputSink& out) {
  return std::make_unique<RawWriter>(out);
}
