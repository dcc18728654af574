// A filter's record made in a test as LOADREF hands it back (status, kind,
// then a pointer a slot), and what a writer gives for it read in place and
// read from the host's copy.
#pragma once
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "reference.h"
#include "writer.h"

class FilterRecord {
 public:
  FilterRecord(std::uint8_t status, std::uint8_t kind, std::vector<std::optional<std::string>> slots)
      : texts_(std::move(slots)), bytes_(2 + sizeof(char*) * texts_.size()) {
    bytes_[0] = status;
    bytes_[1] = kind;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
      const char* text = texts_[i] ? texts_[i]->c_str() : nullptr;
      std::memcpy(bytes_.data() + 2 + sizeof text * i, &text, sizeof text);
    }
  }
  RecordView View() const { return RecordView(bytes_.data(), static_cast<int>(texts_.size())); }

 private:
  std::vector<std::optional<std::string>> texts_;
  std::vector<unsigned char> bytes_;
};

// The output of the format for the records, each written as the host
// writes it (from the record where the filter keeps it), or, with copied,
// from a copy of it.
inline std::string WrittenRecords(const std::string& format, const std::vector<FilterRecord>& records, bool copied) {
  StringSink out;
  auto writer = MakeWriter(format, out);
  writer->Begin();
  for (const FilterRecord& record : records) {
    Reference ref;
    if (copied) {
      CopyRecord(record.View(), ref);
      writer->Write(ref);
    } else {
      ref.status = record.View().Status();
      ref.kind = record.View().Kind();
      writer->WriteRecord(record.View(), ref);
    }
  }
  writer->End();
  return out.Text();
}

// Four records: two delivered articles (names, lists, specials, 8-bit text),
// one declined, and a last one, a book with slots the filter left null.
inline std::vector<FilterRecord> SampleRecords() {
  std::vector<FilterRecord> r;
  r.emplace_back(LoadMore, KindArticle, std::vector<std::optional<std::string>>{
      "M\xFCller, Hans\r\n\r\nSmith, J., Jr.", "1995", "A TiO2 study", "J. Chem. & Eng.", "7", "1",
      "12-19", "50 % of it", "a\r\nb, c", "", "Addr", "Ed, An", ""});
  r.emplace_back(LoadMore, KindArticle, std::vector<std::optional<std::string>>{
      "M\xFCller, Hans", "1995", "A TiO2 study", "J", "", "", "", "", "", "", "", "", ""});
  r.emplace_back(LoadNone, KindArticle, std::vector<std::optional<std::string>>{
      "Declined, A", "1991", "Not delivered", "", "", "", "", "", "", "", "", "", ""});
  r.emplace_back(LoadLast, KindBook, std::vector<std::optional<std::string>>{
      "Jensen, E", "1992", std::nullopt, "A book", "", "", "", std::nullopt, "x\r\ny", std::nullopt,
      "Kyoto", "Book"});
  return r;
}
