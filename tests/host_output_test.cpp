// The output side of refimport: character conversion, the reading of each
// filter's slots and what each writer makes of a reference (in-process), and
// where a run's output goes: devices and FIFOs written directly, an input
// never overwritten, a replaced file's mode and owner kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "bibentry.h"
#include "output.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "text.h"
#include "writer.h"

namespace {

// A record as the BIDS (ISI) filter delivers it (12 slots) or as the
// Chemical Abstracts filter does (13 slots, none of them null).
Reference IsiRecord() {
  Reference ref;
  ref.status = 0;
  ref.kind = 0;
  // Slots 4, 5, 7 and 9 stay as resize leaves them, whereas CasRecord first fills its slots with
  // empty strings, so the two records also differ in how an unused slot looks to MakeEntry.
  ref.slots.resize(12);
  // Names come one to a line, in Windows-1252. The literal is broken after \xED because a hex
  // escape takes in every hex digit that follows it, and the next letter, a, is one.
  ref.slots[0] = "M\xFC" "ller, HJ\r\nGarc\xED" "a, F";
  ref.slots[1] = "1994";
  ref.slots[2] = "Water in zeolites";
  ref.slots[3] = "Journal of Physical Chemistry";
  // An abbreviated end page: the writers are expected to complete it from the start, giving 3205
  // to 3211.
  ref.slots[6] = "3205-11";
  ref.slots[8] = "unread\r\nArticle\r\nZeolites";
  ref.slots[10] = "Univ Munich, D-80333 Munich, Germany";
  ref.slots[11] = "Article";
  return ref;
}

// The kind picks the entry type: 1 makes MakeEntry give a Book and 2 an Other. Tests that need
// authors, a year or a title of their own overwrite the slots afterwards.
Reference CasRecord(std::uint8_t kind) {
  Reference ref;
  ref.status = 1;
  ref.kind = kind;
  ref.slots.assign(13, std::string());
  // The filter's mark for a missing author. It must not come out as a name, so the editors in slot
  // 11 take over in the citation key.
  ref.slots[0] = "Unknown!";
  ref.slots[1] = "1996";
  ref.slots[2] = "Shape selectivity";
  ref.slots[3] = "Catalysis and Zeolites";
  ref.slots[6] = "327-76";
  ref.slots[7] = "A review of shape selectivity.";
  ref.slots[8] = "shape\r\nselectivity";
  ref.slots[10] = "Inst. Chem.\r\nBerlin, Germany";
  // The text ends in a line break, which must not produce an empty third editor; the tests expect
  // exactly two.
  ref.slots[11] = "Weitkamp, Jens\r\nPuppe, Lothar\r\n";
  return ref;
}

// What a writer prints for the references, framed by Begin and End.
std::string Written(const std::string& format, const std::vector<Reference>& refs) {
  // One writer serves the whole list, so state kept between references shows in the result: two
  // references with the same key stem get different citation keys here, but would not in two calls
  // of Written.
  StringSink out;
  auto writer = MakeWriter(format, out);
  writer->Begin();
  for (const Reference& ref : refs) writer->Write(ref);
  writer->End();
  return out.Text();
}

// Windows-1252 assigns no character to 81, 8D, 8F, 90 and 9D. Each is kept as the code point of
// the same number, so the byte 81 becomes U+0081, which is C2 81 in UTF-8, and nothing of the
// input is lost.
TEST(AnsiToUtf8, ConvertsWindows1252AndKeepsItsUndefinedBytes) {
  const struct {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"M\xFCller, Garc\xED" "a, \xC5ngstr\xF6m", "Müller, García, Ångström"},
      {"\x80 \x96 \x8A\x9E \x9F", "€ – Šž Ÿ"},
      {"a\x81" "b\x8D\x8F\x90\x9D", "a\xC2\x81" "b\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\x81", "\xC2\x81"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8FromAnsi(c.ansi), c.utf8) << c.ansi;

  // Longer than one conversion chunk, with an undefined byte at its end.
  std::string expected;
  // The input character takes one byte and its UTF-8 form two, so 3000 bytes grow to 6000, and the
  // undefined byte after them adds two more.
  for (int i = 0; i < 3000; ++i) expected += "é";
  EXPECT_EQ(Utf8FromAnsi(std::string(3000, '\xE9') + "\x90"), expected + "\xC2\x90");
}

// The value of the member of that name in a JSON text, as written: "" when
// there is none, "(twice)" when there are two.
std::string JsonMember(const std::string& json, const std::string& name) {
  // The search runs over the whole text at any depth, so callers pass the output for a single
  // reference. A quoted name inside a string value does not match, as its closing quote is written
  // with a backslash before it.
  const std::string key = "\"" + name + "\":";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return "";
  if (json.find(key, at + 1) != std::string::npos) return "(twice)";
  const std::size_t start = at + key.size();
  int depth = 0;
  bool inString = false;
  // Walks the value until it is complete. Brackets inside strings are not counted, and quotes
  // inside an object or array do not end it, because the depth is then above 0. For
  // {"literal":"0997"} the depth is 1 up to the closing brace, which brings it back to 0 and ends
  // the value.
  for (std::size_t i = start; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
    }
    // A string, an array or an object ends with its own closing character, which is kept; a bare
    // value ends at the comma after it, which is left out. The opening quote of a string does not
    // stop the scan, since inString is already set by then.
    if (depth == 0 && !inString && (c == '"' || c == ']' || c == '}' || c == ',')) {
      return json.substr(start, i + (c == ',' ? 0 : 1) - start);
    }
  }
  return json.substr(start);
}

// The line of the text that begins with the prefix ("" when there is none).
std::string LineOf(const std::string& text, const std::string& prefix) {
  // The prefix counts only at the start of a line: either at the very beginning or right after a
  // line feed. In the second case the position found is that of the line feed.
  std::size_t at = text.starts_with(prefix) ? 0 : text.find("\n" + prefix);
  if (at == std::string::npos) return "";
  // Steps over the line feed. The second condition covers a text that begins with a line feed,
  // where the position found is 0 although the prefix starts at 1.
  if (at > 0 || !text.starts_with(prefix)) ++at;
  // On a last line without a line feed, find gives npos and the count becomes huge, which substr
  // cuts down to the end of the text. A carriage return before the line feed stays in the result,
  // so RIS lines are compared with "\r" at their end.
  return text.substr(at, text.find('\n', at) - at);
}

// A shorter end page borrows the leading digits it lacks: in 3205-11 the end has two digits of
// four, so 32 goes in front and gives 3211. The completed number has to lie above the start, or
// the end is kept as written: 1239-5 would give 1235. A doubled hyphen separates like a single
// one, but 1-2-3 has two separators and is no range.
TEST(SlotReading, PagesAreARangeOnlyWhereTheTextIsOneAndShortEndsAreCompleted) {
  const struct {
    std::string text, first, last, joined;
  } cases[] = {
      {"3205-3211", "3205", "3211", "3205-3211"},
      {"3205-11", "3205", "3211", "3205-3211"},
      {"214-25", "214", "225", "214-225"},
      {"214--25", "214", "225", "214-225"},
      {"1457-64", "1457", "1464", "1457-1464"},
      {"10-9", "10", "19", "10-19"},
      {"1234-5", "1234", "1235", "1234-1235"},
      {"99-105", "99", "105", "99-105"},        // not abbreviated
      {"214-199", "214", "199", "214-199"},     // as long as the start: kept
      {"99-5", "99", "5", "99-5"},              // 95 would lie below 99: kept
      {"1239-5", "1239", "5", "1239-5"},
      {"A12 -- A19", "A12", "A19", "A12 -- A19"},
      {"A12-9", "A12", "9", "A12-9"},           // not both numbers
      {"123", "123", "", "123"},
      {"12-", "12-", "", "12-"},
      {"1-2-3", "1-2-3", "", "1-2-3"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const PageRange range = SplitPages(c.text);
    EXPECT_EQ(range.first, c.first) << c.text;
    EXPECT_EQ(range.last, c.last) << c.text;
    // The joined form has a single hyphen when both ends are numbers, so 214--25 gives 214-225,
    // while A12 -- A19 comes back with its own separator and spaces.
    EXPECT_EQ(ExpandedPages(c.text), c.joined) << c.text;
  }
}

// The note repeats the whole text where it says more than the year; a final full stop alone, as in
// "1995.", does not count. Without a run of exactly four digits the text itself is taken as the
// year, as with 95, and there is no note.
TEST(SlotReading, TheYearIsTheFirstFourDigitYearAndTheNoteTheWholeText) {
  const struct {
    std::string text, year, note;
  } cases[] = {
      {"1995", "1995", ""},
      {"1995-1996", "1995", "1995-1996"},
      {"1996 (Pub. 1997)", "1996", "1996 (Pub. 1997)"},
      {"Dec 1995", "1995", "Dec 1995"},
      {"1995.", "1995", ""},
      {"19951-1996", "1996", "19951-1996"},  // five digits are no year
      {"95", "95", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const YearParts year = SplitYear(c.text);
    EXPECT_EQ(year.year, c.year) << c.text;
    EXPECT_EQ(year.note, c.note) << c.text;
  }
}

// The parts read in place are the parts SplitPages and SplitYear make, the
// completed end page as the first page's start and its own text.
TEST(SlotReading, PartsReadInPlaceAreThePartsMade) {
  // The loop variable is a std::string built from the literal and lives through the body, so the
  // parts read in place from it remain valid for the comparisons.
  for (const std::string text : {"3205-3211", "3205-11", "214--25", "10-9", "99-105", "214-199", "99-5", "1239-5",
                                 "A12 -- A19", "A12-9", "123", "12-", "1-2-3", " 12 - 9 ", "-", ""}) {
    const PageRange range = SplitPages(text);
    const PageParts parts = SplitPageParts(text);
    EXPECT_EQ(parts.first, range.first) << text;
    // The completed end is kept in two pieces so that no new text has to be made: for 3205-11
    // lastStart is "32" and last is "11", together the "3211" that SplitPages returns.
    EXPECT_EQ(std::string(parts.lastStart) + std::string(parts.last), range.last) << text;
    // A borrowed start is present exactly when the end page was completed. For 99-5, where the end
    // is kept, lastStart is empty and last is "5".
    EXPECT_EQ(!parts.lastStart.empty(), range.expanded) << text;
  }
  for (const std::string text : {"1995", "1995-1996", "1996 (Pub. 1997)", "Dec 1995", "1995.", "19951-1996", "95", ""}) {
    const YearParts year = SplitYear(text);
    const YearViews views = SplitYearViews(text);
    EXPECT_EQ(views.year, year.year) << text;
    EXPECT_EQ(views.note, year.note) << text;
  }
}

// The same slot number can hold different things: slot 11 is the document type in the 12-slot
// record and the list of editors in the 13-slot one. Reading one by the other's layout would make
// the editors a document type or the word Article an editor.
TEST(SlotReading, EachFilterSlotsMeanWhatThatFilterPutsThere) {
  const Entry isi = MakeEntry(IsiRecord());
  EXPECT_EQ(isi.kind, EntryKind::Article);
  EXPECT_EQ(isi.authors, (std::vector<std::string>{"Müller, HJ", "García, F"}));
  EXPECT_TRUE(isi.editors.empty());
  EXPECT_EQ(isi.docType, "Article");
  EXPECT_EQ(isi.keywords.size(), 3u);

  const Entry cas = MakeEntry(CasRecord(1));
  EXPECT_EQ(cas.kind, EntryKind::Book);
  EXPECT_TRUE(cas.authors.empty()) << "Unknown! stands for no author";
  EXPECT_EQ(cas.editors, (std::vector<std::string>{"Weitkamp, Jens", "Puppe, Lothar"}));
  // Slot 11 is filled in this record, but with editors, so it must not show up here as well.
  EXPECT_EQ(cas.docType, "");
  EXPECT_EQ(cas.addresses, (std::vector<std::string>{"Inst. Chem.", "Berlin, Germany"}));
  EXPECT_EQ(MakeEntry(CasRecord(2)).kind, EntryKind::Other);
}

// The family name is folded to lower-case ASCII and loses its spaces, hyphens and apostrophes;
// then come the four-digit year and the first title word that is not an article, preposition or
// the like. "On the 29Si NMR" of 1995-1996 thus ends in 199529si. Without an author the editor
// serves, without either the title word comes first, and with nothing usable the stem is "anon".
TEST(CitationKeys, FamilyYearAndFirstSignificantTitleWordInAscii) {
  const struct {
    std::string authors, editors, year, title, stem;
  } cases[] = {
      {"M\xFCller, Hans-J\xFCrgen", "", "1997", "Hydrothermal synthesis", "muller1997hydrothermal"},
      {"\x8E\xE1k, Pavel", "", "1996", "The zeolite puzzle", "zak1996zeolite"},
      {"O'Connor, D.", "", "1996 (Pub. 1997)", "A review of X-ray work", "oconnor1996review"},
      {"P\xE9rez-Pariente, J.", "", "1995-1996", "On the 29Si NMR", "perezpariente199529si"},
      {", Anonymous", "", "1995", "EXAFS", "anonymous1995exafs"},
      {"Nakamura", "", "1996", "", "nakamura1996"},
      {"Unknown!", "Weitkamp, Jens", "1996", "Shape selectivity", "weitkamp1996shape"},
      {"Unknown!", "", "1996", "Preparation of a catalyst", "preparation1996"},
      {"Unknown!", "", "n.d.", "", "anon"},
  };
  for (const auto& c : cases) {
    // The 13-slot record is used because it has a place for both authors and editors, so the table
    // can try the fallback from one to the other.
    Reference ref = CasRecord(0);
    ref.slots[0] = c.authors;
    ref.slots[11] = c.editors;
    ref.slots[1] = c.year;
    ref.slots[2] = c.title;
    EXPECT_EQ(MakeEntry(ref).keyStem, c.stem) << c.authors << " " << c.title;
  }
}

// The first use of a stem gets it bare and later ones get letters: a to z, then aa, ab and so on.
// A key counts as taken however it came about, so the stem smith1995vanadiab, given out in
// between, makes the next clash skip from a to c.
TEST(CitationKeys, AClashWithinOneOutputTakesTheNextFreeLetters) {
  CitationKeys keys;
  Entry e;
  e.keyStem = "smith1995vanadia";
  EXPECT_EQ(keys.Next(e), "smith1995vanadia");
  EXPECT_EQ(keys.Next(e), "smith1995vanadiaa");
  Entry taken;
  taken.keyStem = "smith1995vanadiab";  // a stem of its own that a letter would give
  EXPECT_EQ(keys.Next(taken), "smith1995vanadiab");
  EXPECT_EQ(keys.Next(e), "smith1995vanadiac");
  for (char letter = 'd'; letter <= 'z'; ++letter) EXPECT_EQ(keys.Next(e), e.keyStem + letter);
  // The 26 single letters are used up by now: a, c and d to z went to this stem, b to the other
  // one.
  EXPECT_EQ(keys.Next(e), "smith1995vanadiaaa");
  EXPECT_EQ(keys.Next(e), "smith1995vanadiaab");

  CitationKeys other;  // a new output starts afresh
  EXPECT_EQ(other.Next(e), "smith1995vanadia");
}

// Stems met again and again, interleaved with thousands of others (so that
// what the keys remember of one stem is overwritten by another's), still get
// the first free key each time, as a plain search from the stem would give.
TEST(CitationKeys, ManyInterleavedStemsGetTheFirstFreeKeyEachTime) {
  // Counts in letters without a zero digit, hence the shift to a count from 1. For n = 25 the
  // shifted 26 gives z and ends; for n = 26 the shifted 27 gives a, leaves 1, and that gives
  // another a in front: "aa".
  const auto letters = [](unsigned long n) {  // "a" to "z", "aa", "ab", ...
    std::string text;
    for (++n; n > 0; n = (n - 1) / 26) text.insert(text.begin(), static_cast<char>('a' + (n - 1) % 26));
    return text;
  };
  CitationKeys keys;
  std::set<std::string> given;
  // The slow model that CitationKeys must match: it tries the bare stem, then the suffixes in
  // order from the start, and remembers what it has given out.
  const auto expected = [&](const std::string& stem) {
    std::string key = stem;
    for (unsigned long n = 0; given.count(key) != 0; ++n) key = stem + letters(n);
    given.insert(key);
    return key;
  };
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 20000; ++i) {
      // The number after the y makes the 20000 stems of a round distinct, so each one comes back
      // once in every round and moves from bare to a, b and c over the four.
      const std::string stem = "name" + std::to_string(i % 7000) + "y" + std::to_string(i);
      // ASSERT stops at the first difference, because from there on the two sides hold different
      // sets of given keys and later mismatches would say nothing new.
      ASSERT_EQ(keys.Next(stem), expected(stem)) << round << " " << i;
      if (i % 50 == 0) {
        // Asked for 400 times a round, 1600 times in all. One and two letters cover 26 + 676 = 702
        // clashes, so this stem runs on into suffixes of three letters.
        ASSERT_EQ(keys.Next("smith1995"), expected("smith1995"));
      }
    }
  }
}

// A prefetch changes no key: not of the stem it was for, not of another
// stem asked for after it, not of a stem that clashes.
TEST(CitationKeys, APrefetchChangesNoKey) {
  // Both objects get the same calls of Next in the same order and differ only in the prefetches,
  // so any difference in a key comes from a prefetch.
  CitationKeys plain, prefetching;
  for (int i = 0; i < 3000; ++i) {
    // Forty stems in 3000 steps, so each is asked for 75 times and nearly all calls are clashes.
    // As 40 and 3 share no factor, each stem meets all three cases of the switch.
    const std::string stem = "smith" + std::to_string(i % 40);
    const std::string other = "jones" + std::to_string(i);
    switch (i % 3) {
      case 0: prefetching.Prefetch(stem); break;
      case 1: prefetching.Prefetch(other); break;  // then another stem is asked for
      default: break;                              // no prefetch, the last one stale
    }
    ASSERT_EQ(prefetching.Next(stem), plain.Next(stem)) << i;
  }
}

// Nor does a prefetch of a clashed stem's next key: for the stem asked for,
// for another stem before it, with no Prefetch before it (what it loads is
// then stale), and where that next key is taken by a stem of its own
// ("smith3" clashes into "smith3b", which is also a stem).
TEST(CitationKeys, APrefetchOfAClashedStemsNextKeyChangesNoKey) {
  CitationKeys plain, prefetching;
  for (int i = 0; i < 6000; ++i) {
    // The added b makes the two kinds of stem meet in both orders. At i = 0 smith0b is given out
    // as a stem, so the third request for smith0, at 120, has to pass over it and gets smith0c.
    // The stem smith3b first comes at 203, when smith3 has already taken that key on its third
    // request, at 83.
    const std::string stem = "smith" + std::to_string(i % 40) + (i % 7 == 0 ? "b" : "");
    const std::string other = "jones" + std::to_string(i % 300);
    if (i % 4 == 0) prefetching.Prefetch(stem);
    if (i % 4 == 1) prefetching.Prefetch(other);   // then another stem is asked for
    if (i % 4 != 3) prefetching.PrefetchClash();  // at 2 after a stale Prefetch; at 3 none
    ASSERT_EQ(prefetching.Next(stem), plain.Next(stem)) << i;
    if (i % 5 == 0) {
      // Asks for the second stem too, in both objects alike. At some steps it is the one just
      // prefetched, with another Next in between that may have changed what was loaded.
      ASSERT_EQ(prefetching.Next(other), plain.Next(other)) << i;
    }
  }
}

// Statuses 0 and 1, as in the two sample records, count as delivered; 2 does not, although its
// slots are filled here. The raw format is the exception and prints something for it. An empty
// JSON list still needs its brackets, while the other formats give no text at all.
TEST(Writers, OnlyDeliveredReferencesAreWrittenAndEmptyOutputsAreWellFormed) {
  Reference none = IsiRecord();
  none.status = 2;
  EXPECT_EQ(Written("csl-json", {}), "[\n]\n");
  EXPECT_EQ(Written("csl-json", {none}), "[\n]\n");
  for (const char* format : {"ris", "bibtex", "text"}) EXPECT_EQ(Written(format, {none}), "") << format;
  EXPECT_NE(Written("raw", {none}), "");
}

// Each name form as BibTeX ("von Last, Jr, First" or braced whole), RIS
// ("Family, Given, Suffix") and CSL-JSON write it.
TEST(Writers, NameFormsInEachFormat) {
  // A part such as Jr. or III is known as a suffix in second or third place, so "Smith, Jr., John"
  // and "Smith, John, Jr." give the same results. With two parts the second is taken as the given
  // name whatever it is. A name that cannot be divided stays whole, braced in BibTeX so that its
  // commas do not split it. A family name holding the word "and" is braced too, since BibTeX
  // separates names at it.
  const struct {
    std::string name, bibtex, ris, csl;
  } cases[] = {
      {"M\xFCller, Hans-J\xFCrgen", "Müller, Hans-Jürgen", "Müller, Hans-Jürgen",
       R"({"family":"Müller","given":"Hans-Jürgen"})"},
      {"de la Cruz, Mar\xED" "a", "de la Cruz, María", "de la Cruz, María", R"({"family":"de la Cruz","given":"María"})"},
      {", Anonymous", "{Anonymous}", "Anonymous", R"({"literal":"Anonymous"})"},
      {"Anonymous", "{Anonymous}", "Anonymous", R"({"literal":"Anonymous"})"},
      {"Smith,", "{Smith}", "Smith", R"({"literal":"Smith"})"},
      {"Smith, John, Jr.", "Smith, Jr., John", "Smith, John, Jr.",
       R"({"family":"Smith","given":"John","suffix":"Jr."})"},
      {"Smith, Jr., John", "Smith, Jr., John", "Smith, John, Jr.",
       R"({"family":"Smith","given":"John","suffix":"Jr."})"},
      {"Smith, J., Jr., III", "Smith, Jr. III, J.", "Smith, J., Jr. III",
       R"({"family":"Smith","given":"J.","suffix":"Jr. III"})"},
      {"SMITH, J, JR", "SMITH, JR, J", "SMITH, J, JR", R"({"family":"SMITH","given":"J","suffix":"JR"})"},
      {"Smith, Jr.", "Smith, Jr.", "Smith, Jr.", R"({"family":"Smith","given":"Jr."})"},
      {"Smith, J., Univ. Munich", "{Smith, J., Univ. Munich}", "Smith, J., Univ. Munich",
       R"({"literal":"Smith, J., Univ. Munich"})"},
      {"Smith, Jr., III", "{Smith, Jr., III}", "Smith, Jr., III", R"({"literal":"Smith, Jr., III"})"},
      {"Smith and Sons, B", "{Smith and Sons, B}", "Smith and Sons, B",
       R"({"family":"Smith and Sons","given":"B"})"},
  };
  for (const auto& c : cases) {
    Reference ref = IsiRecord();
    // A second, plain author shows that the separator between names is right and that an odd first
    // name leaves the next one unharmed.
    ref.slots[0] = c.name + "\r\nDoe, J";
    EXPECT_EQ(LineOf(Written("bibtex", {ref}), "  author = "), "  author = {" + c.bibtex + " and Doe, J},") << c.name;
    // LineOf returns the first match, so this checks the name under test and not the second
    // author. The carriage return belongs to the RIS line ending.
    EXPECT_EQ(LineOf(Written("ris", {ref}), "AU  - "), "AU  - " + c.ris + "\r") << c.name;
    EXPECT_EQ(JsonMember(Written("csl-json", {ref}), "author"),
              "[" + c.csl + ",{\"family\":\"Doe\",\"given\":\"J\"}]")
        << c.name;
  }
  // A name that is no name at all is left out, and so is a list of only such.
  Reference empty = IsiRecord();
  // A comma with nothing on either side. The field itself must disappear, not stay as an empty
  // list.
  empty.slots[0] = ",";
  EXPECT_EQ(LineOf(Written("bibtex", {empty}), "  author = "), "");
  EXPECT_EQ(LineOf(Written("ris", {empty}), "AU  - "), "");
  EXPECT_EQ(Written("csl-json", {empty}).find("\"author\""), std::string::npos);
}

// BibTeX styles may turn titles to lower case, and braces protect a word from that. A capital
// beyond the first letter calls for them, so TiO2, pH and 29Si are braced, but "Review" and a lone
// "I" are not. BibTeX counts braces even after a backslash, so an unpaired one is written as a
// command. A group that opens with a backslash is a special character whose case may change, hence
// the second pair of braces around \$AB.
TEST(Writers, BibtexTitlesKeepTheCaseOfWordsWithInnerCapitals) {
  const struct {
    std::string title, bibtex;
  } cases[] = {
      {"EXAFS of TiO2 by Hartree-Fock", "{EXAFS} of {TiO2} by {Hartree-Fock}"},
      {"The pH of (NaX) and 29Si NMR", "The {pH} of {(NaX)} and {29Si} {NMR}"},
      {"\xC5NGSTR\xD6M units, McDonald's rule", "{ÅNGSTRÖM} units, {McDonald's} rule"},
      {"\xDC" "ber Zeolithe (Review) I", "Über Zeolithe (Review) I"},
      {"A {B} c and a } d", "A \\{B\\} c and a \\textbraceright{} d"},
      {"$AB of x", "{{\\$AB}} of x"},
  };
  for (const auto& c : cases) {
    Reference ref = IsiRecord();
    ref.slots[2] = c.title;
    EXPECT_EQ(LineOf(Written("bibtex", {ref}), "  title = "), "  title = {" + c.bibtex + "},") << c.title;
  }
}

TEST(Writers, RisWritesEachItemOnALineOfItsTag) {
  Reference isi = IsiRecord();
  // A range of years, so that the year goes to PY and the whole text to N1.
  isi.slots[1] = "1994-1995";
  // The three kinds give three reference types, and slot 3 goes to JF for the journal article and
  // to T2 for the others. Keywords and names get a line apiece, while the lines of an address are
  // joined by "; " into one AD. The author mark of the CAS records leaves no AU line.
  EXPECT_EQ(Written("ris", {isi, CasRecord(1), CasRecord(2)}),
            "TY  - JOUR\r\nAU  - Müller, HJ\r\nAU  - García, F\r\nPY  - 1994\r\nTI  - Water in zeolites\r\n"
            "JF  - Journal of Physical Chemistry\r\nSP  - 3205\r\nEP  - 3211\r\nKW  - unread\r\nKW  - Article\r\n"
            "KW  - Zeolites\r\nAD  - Univ Munich, D-80333 Munich, Germany\r\nM3  - Article\r\nN1  - 1994-1995\r\n"
            "ER  - \r\n\r\n"
            "TY  - CHAP\r\nED  - Weitkamp, Jens\r\nED  - Puppe, Lothar\r\nPY  - 1996\r\nTI  - Shape selectivity\r\n"
            "T2  - Catalysis and Zeolites\r\nSP  - 327\r\nEP  - 376\r\nAB  - A review of shape selectivity.\r\n"
            "KW  - shape\r\nKW  - selectivity\r\nAD  - Inst. Chem.; Berlin, Germany\r\nER  - \r\n\r\n"
            "TY  - GEN\r\nED  - Weitkamp, Jens\r\nED  - Puppe, Lothar\r\nPY  - 1996\r\nTI  - Shape selectivity\r\n"
            "T2  - Catalysis and Zeolites\r\nSP  - 327\r\nEP  - 376\r\nAB  - A review of shape selectivity.\r\n"
            "KW  - shape\r\nKW  - selectivity\r\nAD  - Inst. Chem.; Berlin, Germany\r\nER  - \r\n\r\n");
}

TEST(Writers, BibtexEntriesHoldOnlyFieldsOfTheirType) {
  Reference isi = IsiRecord();
  // Holds the characters that have a meaning in TeX, so that each kind of escape appears once in
  // the expected title.
  isi.slots[2] = "50% of {A} & B_c #1 $5 ~x ^y \\z";
  isi.slots[1] = "1994 (Pub. 1995)";
  Reference patent = CasRecord(2);
  // Without pages the same kind becomes @misc with howpublished instead of @inproceedings with
  // booktitle, which the last two expected entries show side by side.
  patent.slots[6] = "";
  // The last three entries share the stem weitkamp1996shape and therefore get no letter, a and b,
  // in the order they are written.
  EXPECT_EQ(Written("bibtex", {isi, CasRecord(1), CasRecord(2), patent}),
            "@article{muller1994,\n"
            "  author = {Müller, HJ and García, F},\n"
            "  title = {50\\% of \\{A\\} \\& B\\_c \\#1 \\$5 \\textasciitilde{}x \\textasciicircum{}y "
            "\\textbackslash{}z},\n"
            "  journal = {Journal of Physical Chemistry},\n"
            "  year = {1994},\n"
            "  pages = {3205--3211},\n"
            "  note = {1994 (Pub. 1995)},\n"
            "  keywords = {unread, Article, Zeolites},\n"
            "}\n\n"
            "@incollection{weitkamp1996shape,\n"
            "  editor = {Weitkamp, Jens and Puppe, Lothar},\n"
            "  title = {Shape selectivity},\n"
            "  booktitle = {Catalysis and Zeolites},\n"
            "  year = {1996},\n"
            "  pages = {327--376},\n"
            "  abstract = {A review of shape selectivity.},\n"
            "  keywords = {shape, selectivity},\n"
            "}\n\n"
            "@inproceedings{weitkamp1996shapea,\n"
            "  editor = {Weitkamp, Jens and Puppe, Lothar},\n"
            "  title = {Shape selectivity},\n"
            "  booktitle = {Catalysis and Zeolites},\n"
            "  year = {1996},\n"
            "  pages = {327--376},\n"
            "  abstract = {A review of shape selectivity.},\n"
            "  keywords = {shape, selectivity},\n"
            "}\n\n"
            "@misc{weitkamp1996shapeb,\n"
            "  editor = {Weitkamp, Jens and Puppe, Lothar},\n"
            "  title = {Shape selectivity},\n"
            "  howpublished = {Catalysis and Zeolites},\n"
            "  year = {1996},\n"
            "  abstract = {A review of shape selectivity.},\n"
            "  keywords = {shape, selectivity},\n"
            "}\n\n");
}

TEST(Writers, CslJsonNamesDatesAndEscapes) {
  Reference ref = IsiRecord();
  // The backslash at the very end matters: left as it is, it would escape the quote that closes
  // the string.
  ref.slots[2] = "A \"quoted\" title\\";
  ref.slots[1] = "1994 (publ. 1995)";
  Reference noYear = CasRecord(2);
  // A date without a year is passed on as a literal instead of date-parts, and the id leaves the
  // year out: weitkampshape.
  noYear.slots[1] = "n.d.";
  // The year's note and the address share the one note member, joined by "; ". The comma between
  // records stands after all but the last.
  EXPECT_EQ(Written("csl-json", {ref, CasRecord(2), noYear}),
            "[\n"
            "{\"id\":\"muller1994quoted\",\"type\":\"article-journal\","
            "\"author\":[{\"family\":\"Müller\",\"given\":\"HJ\"},{\"family\":\"García\",\"given\":\"F\"}],"
            "\"issued\":{\"date-parts\":[[1994]]},\"title\":\"A \\\"quoted\\\" title\\\\\","
            "\"container-title\":\"Journal of Physical Chemistry\",\"page\":\"3205-3211\","
            "\"keyword\":\"unread, Article, Zeolites\","
            "\"note\":\"1994 (publ. 1995); Univ Munich, D-80333 Munich, Germany\"},\n"
            "{\"id\":\"weitkamp1996shape\",\"type\":\"document\","
            "\"editor\":[{\"family\":\"Weitkamp\",\"given\":\"Jens\"},{\"family\":\"Puppe\",\"given\":\"Lothar\"}],"
            "\"issued\":{\"date-parts\":[[1996]]},\"title\":\"Shape selectivity\","
            "\"container-title\":\"Catalysis and Zeolites\",\"page\":\"327-376\","
            "\"abstract\":\"A review of shape selectivity.\",\"keyword\":\"shape, selectivity\","
            "\"note\":\"Inst. Chem.; Berlin, Germany\"},\n"
            "{\"id\":\"weitkampshape\",\"type\":\"document\","
            "\"editor\":[{\"family\":\"Weitkamp\",\"given\":\"Jens\"},{\"family\":\"Puppe\",\"given\":\"Lothar\"}],"
            "\"issued\":{\"literal\":\"n.d.\"},\"title\":\"Shape selectivity\","
            "\"container-title\":\"Catalysis and Zeolites\",\"page\":\"327-376\","
            "\"abstract\":\"A review of shape selectivity.\",\"keyword\":\"shape, selectivity\","
            "\"note\":\"Inst. Chem.; Berlin, Germany\"}\n"
            "]\n");
  // JSON numbers may not begin with a zero, so the year is kept as a string with its digits
  // unchanged.
  ref.slots[1] = "0997";  // no JSON number
  EXPECT_EQ(JsonMember(Written("csl-json", {ref}), "issued"), "{\"literal\":\"0997\"}");
}

TEST(Writers, TextListingWrapsLongValuesUnderTheirLabel) {
  Reference ref = CasRecord(0);
  // One run of 200 characters, then one of 60 that takes 120 bytes in UTF-8, so a width counted in
  // bytes would differ from one counted in characters.
  ref.slots[7] = std::string("word ") + std::string(200, 'x') + " " + std::string(60, '\xE9') + " end";
  const std::string text = Written("text", {ref});
  // The author mark leaves out the whole line, label included; the text is printed on failure
  // because the layout is what is in question.
  EXPECT_EQ(text.find("Authors"), std::string::npos) << text;
  EXPECT_EQ(LineOf(text, "  Pages:"), "  Pages:    327-376") << text;
  // The word, then each long run on a line of its own under the label.
  EXPECT_EQ(text, ReadFixture("host/text-wrapped.txt"));
}

// A terminal gets the listing with its control characters shown as escapes
// (the Windows-1252 bytes without a character are C1 controls); a file gets
// the same listing byte for byte.
TEST(Writers, TextListingOnATerminalShowsControlCharactersAsEscapes) {
  Reference ref = CasRecord(0);
  // The literal is broken after \x9d because the 2 is a hex digit and would be read into the
  // escape. In the file listing the control character 07 and the space after it come out as a
  // single space, while the bytes 9D and 90 are kept as U+009D and U+0090.
  ref.slots[2] = "Title\x9d" "2;owned\x07 \x90q";
  const std::string inFile = Written("text", {ref});
  EXPECT_EQ(inFile, ReadFixture("host/text-controls.txt"));
  EXPECT_EQ(LineOf(inFile, "  Title:"), "  Title:    Title\xc2\x9d" "2;owned \xc2\x90q");

  // A pseudo-terminal stands in for a real one: what is written to the slave side is read back
  // from the master. The slave can be opened only after grantpt and unlockpt, and O_NOCTTY keeps
  // it from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Held open while the listing is written, so that the raw mode set here is still in force when
  // Output opens the terminal by its name.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // the bytes as written, no CR added
  tcsetattr(slave, TCSANOW, &raw);
  {
    Output terminal;
    std::string error;
    ASSERT_TRUE(terminal.Open(ptsname(master), error)) << error;
    // Begin and End are not called, yet the result can be compared with that of Written, because
    // for the text format the two print nothing.
    auto writer = MakeWriter("text", terminal);
    writer->Write(ref);
    ASSERT_TRUE(terminal.Commit(error)) << error;
  }
  close(slave);
  std::string expected = inFile;
  // The two UTF-8 bytes of the control character become six visible ones, so with both
  // replacements the terminal's text is 8 bytes longer than the file's.
  expected.replace(expected.find("\xc2\x9d"), 2, "\\u009d");
  expected.replace(expected.find("\xc2\x90"), 2, "\\u0090");
  std::string shown;
  char buffer[4096];
  // A terminal may hand over the text in pieces, so reading goes on until the expected length is
  // reached. With the slave closed, a read of the drained master does not wait for more, so a
  // listing that is too short ends the loop and fails the comparison below.
  for (ssize_t n; shown.size() < expected.size() && (n = read(master, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(master);
  EXPECT_EQ(shown, expected);
}

// Each writer against its golden output: fixtures/host/writers.CA and
// writers.isi, imported with no options stored, give in each format exactly
// the file of the format's ending beside them.
struct WriterGolden {
  const char* input;
  const char* filter;
  const char* format;
  // Appended to the input's whole name, so writers.CA in RIS is compared with writers.CA.ris.
  const char* ending;
};

// GoogleTest finds this by its name and uses it to describe the parameter in messages; without it
// the struct would be shown as raw bytes.
void PrintTo(const WriterGolden& g, std::ostream* os) { *os << g.input << " as " << g.format; }

const WriterGolden WriterGoldens[] = {
    {"writers.CA", "cas", "ris", ".ris"},       {"writers.CA", "cas", "bibtex", ".bib"},
    {"writers.CA", "cas", "csl-json", ".json"}, {"writers.CA", "cas", "text", ".txt"},
    {"writers.isi", "isi", "ris", ".ris"},      {"writers.isi", "isi", "bibtex", ".bib"},
    {"writers.isi", "isi", "csl-json", ".json"}, {"writers.isi", "isi", "text", ".txt"},
};

class WriterGoldenTest : public ::testing::TestWithParam<WriterGolden> {};

TEST_P(WriterGoldenTest, GivesItsGoldenFile) {
  const WriterGolden& g = GetParam();
  const std::string input = FixturePath(std::string("host/") + g.input);
  // An empty settings file of the test's own keeps stored options from changing the output.
  const std::string ini = TempSettings("");
  const RunResult r = RunRefimport({"-q", "--settings", ini, "--filter", g.filter, "-f", g.format, input});
  std::remove(ini.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFile(input + g.ending));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WriterGoldenTest, ::testing::ValuesIn(WriterGoldens),
                         [](const ::testing::TestParamInfo<WriterGolden>& testCase) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter's name, and the names must be unique; input and format
                           // together are. "writers.CA" with "csl-json" becomes
                           // writers_CA_csl_json.
                           std::string name = std::string(testCase.param.input) + "_" + testCase.param.format;
                           for (char& c : name)
                             if (c == '.' || c == '-') c = '_';
                           return name;
                         });

// Runs the program through a shell in a temporary directory, because redirections, FIFOs, links
// and the umask are what these tests are about. The input is a copy of the example, since some
// tests name it as the output.
class OutputTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path();
    ini_ = dir_ + "/refimport.ini";
    WriteFile(ini_, "");
    input_ = dir_ + "/in.CA";
    WriteFile(input_, ReadFile(std::string(EXAMPLES_DIR) + "/catalysis.CA"));
  }

  // Returns the command line without running it, so that a test can add a redirection, a
  // background reader or an umask around it. The given arguments follow the common options.
  std::string Refimport(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-q", "--settings", ini_, "-f", "ris"};
    all.insert(all.end(), args.begin(), args.end());
    return RefimportCommand(all);
  }

  TempDir temp_{"refimport-target"};
  std::string dir_, ini_, input_;
};

TEST_F(OutputTarget, DevicesAndFifosAreWrittenAsARedirectionWould) {
  // The plain run to standard output is the measure for the other targets.
  const RunResult expected = RunShell(Refimport({input_}));
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out, "");

  const RunResult toNull = RunShell(Refimport({"-o", "/dev/null", input_}));
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  // An output put in place by renaming a finished file over the target would leave a regular file
  // here, which is why the type is checked after the run.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // /dev/stdout onto a file that standard output appends to.
  const std::string appended = dir_ + "/appended";
  WriteFile(appended, "first\n");
  // The shell opens the file for appending. The line already in it shows whether the program
  // truncated the file or wrote from its start.
  const RunResult toStdout = RunShell(Refimport({"-o", "/dev/stdout", input_}) + " >>" + ShellQuote(appended));
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(ReadFile(appended), "first\n" + expected.out);
  EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));

  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string copy = dir_ + "/copy";
  // Opening a FIFO for writing waits for a reader, so cat is started first in the background. The
  // program's status is saved before wait, which would replace it, and wait makes sure that cat
  // has finished the copy before it is read.
  const RunResult toFifo =
      RunShell("cat " + ShellQuote(fifo) + " >" + ShellQuote(copy) + " & " + Refimport({"-o", fifo, input_}) +
               "; status=$?; wait; exit $status");
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(ReadFile(copy), expected.out);
}

// The same file by its name, a hard link, a symbolic link, as standard
// input, and as standard output appended to: refused before anything is
// read, and the input stays as it was.
TEST_F(OutputTarget, AnOutputThatIsAnInputIsRefused) {
  const std::string original = ReadFile(input_);
  const std::string hard = dir_ + "/hard.CA";
  const std::string soft = dir_ + "/soft.txt";
  // A hard link shares no path with the input and is no link to follow, so only the identity of
  // the file itself gives it away.
  ASSERT_EQ(link(input_.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(input_.c_str(), soft.c_str()), 0);
  const struct {
    std::string command, message;
  } cases[] = {
      {Refimport({"-o", input_, input_}), input_ + " is both an input and the output"},
      {Refimport({"-o", hard, input_}), "the output " + hard + " and the input " + input_ + " are the same file"},
      {Refimport({"-o", soft, input_}), "the output " + soft + " and the input " + input_ + " are the same file"},
      {Refimport({"-o", input_, "--filter", "cas", "-"}) + " <" + ShellQuote(input_),
       "the output " + input_ + " and standard input are the same file"},
      {Refimport({input_}) + " >>" + ShellQuote(input_), "standard output and the input " + input_ + " are the same file"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunShell(c.command);
    EXPECT_EQ(r.status, 2) << c.command;
    EXPECT_NE(r.err.find("refimport: " + c.message), std::string::npos) << r.err;
    // Checked after each command, as a refusal that came only after the output had been opened
    // could already have emptied or extended the input.
    EXPECT_EQ(ReadFile(input_), original) << c.command;
  }
}

TEST_F(OutputTarget, AReplacedFileKeepsItsModeAndOwnerAndItsLinks) {
  const std::string out = dir_ + "/refs.ris";
  WriteFile(out, "old\n");
  // Narrower than the 0644 a new file gets under the common umask 022, so a mode that was not
  // carried over shows.
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  // Giving a file to another owner takes root's rights, so the owner is checked only when the
  // tests run as root.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  }
  const RunResult r = RunShell(Refimport({"-o", out, input_}));
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_NE(ReadFile(out), "old\n");
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  // Through a symbolic link the file it names is replaced; the link stays.
  const std::string link = dir_ + "/link.ris";
  // The link's target is relative, so it has to be resolved from the directory of the link and not
  // from the one the program runs in.
  ASSERT_EQ(symlink("refs.ris", link.c_str()), 0);
  // Puts the old text back, so that the check at the end shows the second run's writing and not
  // the first's.
  WriteFile(out, "old\n");
  const RunResult linked = RunShell(Refimport({"-o", link, input_}));
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(out), ReadFile(link));
  EXPECT_NE(ReadFile(out), "old\n");
  // A new file is made as the umask says.
  const std::string fresh = dir_ + "/new.ris";
  // The program inherits the shell's umask: 0666 without the bits of 027 leaves 0640.
  const RunResult made = RunShell("umask 027; " + Refimport({"-o", fresh, input_}));
  EXPECT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
