// RIS as the host writes it, from the filter's record where it lies: the
// same as from the record's copy, for the records of both filters, and each
// list's lines each an item of its own whatever ends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/filter_record.h"

namespace {

// Records of both filters' shapes: a CAS record has 13 slots (slot 12 its
// editors, "Unknown!" for no author), a BIDS (ISI) record 12 (slot 12 its
// document type). Null slots, a book without a title, a reference that is
// not delivered and one that ends the input are among them.
std::vector<FilterRecord> Records() {
  std::vector<FilterRecord> records;
  records.emplace_back(LoadMore, KindArticle, std::vector<std::optional<std::string>>{
      "M\xFCller, Hans-J\xFCrgen\r\nSmith, J., Jr.\r\n\r\nNakamura", "1995-1996", "Zeolite  X-ray\tstudy ",
      "J. Chem. Soc.", "72", "5", "5963-83", "An abstract\r\nover two lines, 10 \xB5m.",
      "thermal\r\n\r\n  \r\nfilm\nzeolite\rgel", "", "Dep. Chem.\r\nKyoto, Japan", "Ed, One\r\nTwo, Ed", ""});
  records.emplace_back(LoadMore, KindBook, std::vector<std::optional<std::string>>{
      "Unknown!", "1990", std::nullopt, "A Book of Things", std::nullopt, std::nullopt, "12-19", std::nullopt,
      std::nullopt, std::nullopt, std::nullopt, "Editor, An", std::nullopt});
  records.emplace_back(LoadNone, KindArticle, std::vector<std::optional<std::string>>{
      "Declined, A", "1991", "Not delivered", "", "", "", "", "", "", "", "", "", ""});
  records.emplace_back(LoadMore, KindOther, std::vector<std::optional<std::string>>{
      "Jensen, E\r\nPark, J", "1992", "A report", "Some series", "", "", "", std::nullopt,
      "unread\r\nArticle\r\nAdsorption dynamics", std::nullopt, "Kyoto univ, kyoto 60601, japan", "Article"});
  records.emplace_back(LoadLast, KindArticle, std::vector<std::optional<std::string>>{
      "Rossi, E", "1993", "Last", "J", "1", "2", "3", "", "", std::nullopt, "", "Article"});
  return records;
}

TEST(RisRecords, WrittenFromTheFiltersRecordAsFromItsCopy) {
  const std::string copied = WrittenRecords("ris", Records(), true);
  EXPECT_EQ(WrittenRecords("ris", Records(), false), copied);
  // The record not delivered gives nothing; each other gives one reference.
  EXPECT_EQ(copied.find("Declined"), std::string::npos);
  std::size_t references = 0;
  for (std::size_t at = copied.find("ER  - "); at != std::string::npos; at = copied.find("ER  - ", at + 1)) ++references;
  EXPECT_EQ(references, 4u);
}

// Each keyword on a KW line of its own and the address lines as one AD
// text, whether the lines end in CR LF, CR or LF; an empty or blank line
// is no item, and the blanks at an item's ends are no part of it.
TEST(RisRecords, EachListLineIsAnItemWhateverEndsIt) {
  const std::string ris = WrittenRecords("ris", {Records()[0]}, false);
  EXPECT_NE(ris.find("KW  - thermal\r\nKW  - film\r\nKW  - zeolite\r\nKW  - gel\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("AD  - Dep. Chem.; Kyoto, Japan\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("AU  - M\xC3\xBCller, Hans-J\xC3\xBCrgen\r\nAU  - Smith, J., Jr.\r\nAU  - Nakamura\r\nED  - "),
            std::string::npos)
      << ris;
  EXPECT_NE(ris.find("TI  - Zeolite X-ray study\r\n"), std::string::npos) << ris;
  const std::string lists = WrittenRecords(
      "ris", {FilterRecord(LoadLast, KindArticle, {"A, B", "", "T", "", "", "", "", "", "\r\n  \r\n\n", "",
                                                     " one \r\r two\t\n", "", ""})},
      false);
  EXPECT_EQ(lists.find("KW  - "), std::string::npos) << lists;
  EXPECT_NE(lists.find("AD  - one; two\r\n"), std::string::npos) << lists;
}

// The AU lines of a record with those authors.
std::string AuthorLines(const std::string& authors) {
  const std::string ris = WrittenRecords(
      "ris", {FilterRecord(LoadLast, KindArticle, {authors, "", "T", "", "", "", "", "", "", "", "", "", ""})}, false);
  std::string lines;
  for (std::size_t at = ris.find("AU  - "); at != std::string::npos; at = ris.find("AU  - ", at + 1))
    lines += ris.substr(at, ris.find('\n', at) + 1 - at);
  return lines;
}

// A list of names is written as its names one by one, whether every name
// is one RIS writes as it stands or one among them is not, wherever it is.
TEST(RisRecords, AListOfNamesIsItsNamesOneByOne) {
  const struct {
    std::string name, line;
  } plain[] = {{"M\xFCller, Hans-J\xFCrgen", "AU  - M\xC3\xBCller, Hans-J\xC3\xBCrgen\r\n"},
               {"Nakamura", "AU  - Nakamura\r\n"},
               {" van der  Berg,  A. B. ", "AU  - van der Berg, A. B.\r\n"}},
    odd[] = {{"Smith,J", "AU  - Smith, J\r\n"},           {"Smith , J", "AU  - Smith, J\r\n"},
             {", Anonymous", "AU  - Anonymous\r\n"},      {"Smith,", "AU  - Smith\r\n"},
             {"Smith, J., Jr.", "AU  - Smith, J., Jr.\r\n"}, {"Smith, Jr., J", "AU  - Smith, J, Jr.\r\n"},
             {"Smith, J, K", "AU  - Smith, J, K\r\n"},    {"\t,\t", ""}};
  std::string list, lines;
  for (const auto& p : plain) {
    list += p.name + "\r\n";
    lines += p.line;
  }
  EXPECT_EQ(AuthorLines(list), lines);
  for (const auto& o : odd) {
    for (std::size_t at = 0; at <= 3; ++at) {
      list.clear();
      lines.clear();
      for (std::size_t i = 0; i <= 3; ++i) {
        const auto& one = i == at ? o : plain[i % 3];
        list += one.name + "\r\n";
        lines += one.line;
      }
      EXPECT_EQ(AuthorLines(list), lines) << list;
    }
  }
}

}  // namespace
