// The benchmark inputs. One reference is drawn from the seeded generator and
// then written in either format, so both kinds carry the same material:
//
//   L1   ANSWER 12 OF 43210  CAPLUS  COPYRIGHT 1998 ACS      (CAS: tag in
//   TI   Ordered mesoporous silica films grown at the ...     columns 1-2,
//        interface                                            text from 6)
//
//   Record 12 of 43210                                        (ISI: tag in
//   TI  ORDERED MESOPOROUS SILICA FILMS GROWN AT THE ...       columns 1-2,
//       INTERFACE                                             text from 5)
//
// Names and abstracts carry Windows-1252 letters and signs (ü, é, Š, œ, µ,
// °, the en dash); lines end in CR LF and wrap at 79 columns.
#include "inputgen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
 public:
  // The seed fixes the whole sequence, so a generator made again with the same seed replays the
  // same draws; WriteInput depends on that.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // Unsigned arithmetic wraps by definition, and the odd step takes the state through all 2^64
    // values before one repeats.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Both ends are included: Between(0, 3) can give 0, 1, 2 or 3. It needs low <= high, since high
  // = low - 1 would make the divisor zero.
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1)); }
  // Takes exactly one draw whatever p is; 0 never succeeds and 100 always does.
  bool Percent(int p) { return Between(1, 100) <= p; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) { return items[Next() % N]; }

 private:
  std::uint64_t state_;
};

constexpr std::array<const char*, 40> Surnames = {
    "M\xFCller", "Garc\xED" "a", "L\xF3pez", "\xC5ngstr\xF6m", "Br\xFC" "ckner", "Lef\xE8vre", "S\xF8gaard",
    "Dupr\xE9", "\x8Aim\xE1k", "\x8E" "elezn\xFD", "Nu\xF1" "ez", "Gon\xE7" "alves", "\xD6hrstr\xF6m", "Wei\xDF",
    "B\x9Cuf", "Smith", "Johnson", "Nakamura", "Tanaka", "Wang", "Li", "Zhang", "Chen", "Kim", "Park",
    "Schmidt", "Schneider", "Fischer", "Rossi", "Bianchi", "Martin", "Bernard", "Ivanov", "Petrov",
    "O'Brien", "Murphy", "Kowalski", "Novak", "Jensen", "Hansen"};

// A hyphenated name gives two letters in the ISI form, through Initials.
constexpr std::array<const char*, 30> GivenNames = {
    "Hans-J\xFCrgen", "Joaqu\xEDn", "C\xE9" "cile", "Fran\xE7oise", "J\xF6rg", "Ren\xE9", "Zo\xEB", "Ana",
    "Pavel", "Wei", "Hiroshi", "Yuki", "Min-Jun", "Karin", "Erik", "Lars", "Maria", "Giovanni",
    "Pierre", "Sergei", "Olga", "Patrick", "Michael", "Sarah", "David", "Anna", "Thomas", "Peter",
    "Jan", "Ingrid"};

constexpr std::array<const char*, 64> TechWords = {
    "zeolite", "silica", "mesoporous", "adsorption", "catalyst", "catalysis", "synthesis", "template",
    "crystal", "structure", "diffraction", "neutron", "X-ray", "spectroscopy", "NMR", "infrared",
    "temperature", "pressure", "kinetics", "diffusion", "membrane", "polymer", "copolymer", "film",
    "surface", "interface", "oxide", "titanium", "aluminum", "framework", "pore", "channel",
    "hydrothermal", "calcination", "isomerization", "xylene", "alkane", "methanol", "ethylene",
    "oxidation", "reduction", "hydrogenation", "selectivity", "activity", "acid", "site", "cation",
    "exchange", "water", "solution", "gel", "particle", "nanoparticle", "composite", "thermal",
    "stability", "mechanism", "model", "simulation", "molecular", "dynamics", "energy", "phase",
    "transition"};

constexpr std::array<const char*, 24> PlainWords = {
    "the", "of", "and", "in", "on", "by", "with", "for", "from", "at", "a", "new", "study",
    "effect", "role", "use", "low", "high", "two", "between", "was", "were", "is", "are"};

struct Venue {
  const char* casName;
  const char* isiName;
};

// Some CAS names hold a comma themselves, so in a source line the volume does not always follow
// the first comma.
constexpr std::array<Venue, 12> Journals = {{
    {"J. Phys. Chem.", "JOURNAL OF PHYSICAL CHEMISTRY"},
    {"J. Catal.", "JOURNAL OF CATALYSIS"},
    {"Chem. Mater.", "CHEMISTRY OF MATERIALS"},
    {"Zeolites", "ZEOLITES"},
    {"Microporous Mater.", "MICROPOROUS MATERIALS"},
    {"J. Am. Chem. Soc.", "JOURNAL OF THE AMERICAN CHEMICAL SOCIETY"},
    {"Angew. Chem., Int. Ed. Engl.", "ANGEWANDTE CHEMIE-INTERNATIONAL EDITION IN ENGLISH"},
    {"Langmuir", "LANGMUIR"},
    {"Macromolecules", "MACROMOLECULES"},
    {"Appl. Catal., A", "APPLIED CATALYSIS A-GENERAL"},
    {"Catal. Today", "CATALYSIS TODAY"},
    {"J. Chem. Soc., Faraday Trans.", "JOURNAL OF THE CHEMICAL SOCIETY-FARADAY TRANSACTIONS"},
}};

struct Place {
  const char* casInstitute;
  const char* casLocation;
  const char* isiAddress;
};

constexpr std::array<Place, 8> Places = {{
    {"Inst. Anorg. Chem., Univ. Kiel", "Kiel, D-24098, Germany", "UNIV KIEL, INST ANORGAN CHEM, D-24098 KIEL, GERMANY"},
    {"Inst. Tecnol. Qu\xEDm., Univ. Polit\xE9" "c. Valencia", "Valencia, 46022, Spain",
     "UNIV POLITECN VALENCIA, INST TECNOL QUIM, E-46022 VALENCIA, SPAIN"},
    {"Dep. Chem. Eng., Univ. Coll. Dublin", "Dublin, 4, Ireland", "UNIV COLL DUBLIN, DEPT CHEM ENGN, DUBLIN 4, IRELAND"},
    {"Lab. Chim., Univ. Lyon 1", "Villeurbanne, F-69622, Fr.", "UNIV LYON 1, LAB CHIM, F-69622 VILLEURBANNE, FRANCE"},
    {"Dep. Chem., Kyoto Univ.", "Kyoto, 606-01, Japan", "KYOTO UNIV, DEPT CHEM, KYOTO 60601, JAPAN"},
    {"Inst. Phys. Chem., Univ. M\xFCnchen", "Munich, D-80333, Germany",
     "UNIV MUNICH, INST PHYS CHEM, D-80333 MUNICH, GERMANY"},
    {"Dep. Mater. Sci., MIT", "Cambridge, MA 02139, USA", "MIT, DEPT MAT SCI, CAMBRIDGE, MA 02139 USA"},
    {"Inst. Catal., Chin. Acad. Sci.", "Dalian, 116023, Peop. Rep. China",
     "CHINESE ACAD SCI, DALIAN INST CHEM PHYS, DALIAN 116023, PEOPLES R CHINA"},
}};

// What the reference is; the CAS name's first letter picks its source split.
enum class DocKind { Journal, Book, Conference, Patent, Report, Thesis };

// The percent fields are shares of 100 that DrawDocType walks in table order.
struct DocName {
  DocKind kind;
  int percent;
  const char* cas;
  const char* isi;
};

// The shares add up to 100; a new kind must take its share from another row, or the last rows lose
// theirs.
constexpr std::array<DocName, 6> DocNames = {{
    {DocKind::Journal, 82, "Journal", "ARTICLE"},
    {DocKind::Book, 4, "Book", "BOOK"},
    {DocKind::Conference, 5, "Conference", "PROCEEDINGS PAPER"},
    {DocKind::Patent, 3, "Patent", "PATENT"},
    {DocKind::Report, 3, "Technical Report", "REPORT"},
    {DocKind::Thesis, 3, "Dissertation", "THESIS"},
}};

struct Person {
  std::string surname;
  std::string given;
};

// One drawn reference, independent of the output format. The three pointers lead into the constant
// tables above, so a copy stays valid and nothing is owned.
struct Reference {
  std::vector<Person> authors;
  std::vector<std::string> title;     // words
  std::vector<std::string> abstract;  // words, sentences ending in "."
  std::vector<std::string> keywords;  // phrases
  const DocName* doc = nullptr;
  const Venue* venue = nullptr;
  const Place* place = nullptr;
  int year = 0, volume = 0, issue = 0, firstPage = 0, pageCount = 0;
  std::uint32_t accession = 0;
  // hasIssue only decides whether a journal source or an ISI record shows the issue; the number is
  // drawn regardless, and the CAS thesis source uses it either way.
  bool hasIssue = false, english = true;
};

// Two draws per word: the first picks the list, the second the entry.
std::string Word(Random& random) {
  return random.Percent(55) ? random.Pick(TechWords) : random.Pick(PlainWords);
}

// A number with a unit or a range, some with Windows-1252 signs.
std::string Measurement(Random& random) {
  // Drawn before the switch, so every case starts from the same number, 2 to 900.
  const std::string n = std::to_string(random.Between(2, 900));
  switch (random.Between(0, 3)) {
    case 0: return n + " K";
    case 1: return n + " \xB0" "C";
    // The upper end starts at 901, above the largest n, so the range always ascends.
    case 2: return n + "\x96" + std::to_string(random.Between(901, 2000));
    default: return "0." + n + " \xB5m";
  }
}

// The word count is a minimum, because only whole sentences are added: at 49 of 50 words a last
// sentence of 20 brings the total to 69. A measurement counts as one word even when it holds a
// space.
std::vector<std::string> Sentences(Random& random, int words) {
  std::vector<std::string> out;
  while (static_cast<int>(out.size()) < words) {
    const int length = random.Between(8, 20);
    for (int i = 0; i < length; ++i) {
      std::string w = random.Percent(6) ? Measurement(random) : Word(random);
      // Only a lower-case ASCII letter is raised; a sentence opening with a measurement or with
      // "X-ray" stays as it is.
      if (i == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 0x20);
      out.push_back(w + (i + 1 == length ? "." : ""));
    }
  }
  return out;
}

// Each row's share is taken off the roll until the rest fits: a roll of 85 fails Journal's 82,
// leaves 3, and 3 is within Book's 4.
const DocName& DrawDocType(Random& random) {
  int roll = random.Between(1, 100);
  for (const DocName& name : DocNames) {
    if (roll <= name.percent) return name;
    roll -= name.percent;
  }
  // Reached only if the shares add up to less than 100.
  return DocNames[0];
}

// The order of the draws is part of the output: moving, adding or skipping one changes everything
// after it. No draw depends on the output format, which is what gives a CAS and an ISI file with
// the same seed the same references.
Reference Draw(Random& random) {
  Reference ref;
  // The loop count is drawn once, at the start. Inside the braces the surname is drawn before the
  // given name, as braced lists are evaluated left to right.
  for (int i = random.Between(1, 12); i > 0; --i) ref.authors.push_back({random.Pick(Surnames), random.Pick(GivenNames)});
  for (int i = random.Between(5, 30); i > 0; --i) ref.title.push_back(Word(random));
  ref.abstract = Sentences(random, random.Between(50, 300));
  for (int i = random.Between(3, 20); i > 0; --i) {
    std::string phrase = random.Pick(TechWords);
    if (random.Percent(50)) phrase += std::string(" ") + random.Pick(TechWords);
    ref.keywords.push_back(phrase);
  }
  // The address is that of a row in DocNames, not of a temporary.
  ref.doc = &DrawDocType(random);
  ref.venue = &random.Pick(Journals);
  ref.place = &random.Pick(Places);
  ref.year = random.Between(1985, 1999);
  ref.volume = random.Between(1, 250);
  ref.hasIssue = random.Percent(70);
  ref.issue = random.Between(1, 24);
  ref.firstPage = random.Between(1, 9000);
  ref.pageCount = random.Between(2, 40);
  ref.accession = static_cast<std::uint32_t>(random.Between(10000, 999999));
  ref.english = random.Percent(90);
  return ref;
}

// Windows-1252 upper case, for the ISI form.
std::string Upper(std::string text) {
  for (char& c : text) {
    // Plain char may be signed, which would make the accented bytes negative and fail the range
    // tests below.
    const auto u = static_cast<unsigned char>(c);
    // 0xF7 is the division sign and has no capital. 0xDF (the sharp s) and 0xFF lie outside the
    // range and stay unchanged, as their capitals are not 0x20 below them.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
    else if (u == 0x9A || u == 0x9C || u == 0x9E) c = static_cast<char>(u - 0x10);
  }
  return text;
}

// "Hans-J\xFCrgen" gives "HJ".
std::string Initials(const std::string& given) {
  // One byte is one letter in Windows-1252, so cutting single bytes never splits a character.
  std::string out = Upper(given.substr(0, 1));
  for (std::size_t dash = given.find('-'); dash != std::string::npos && dash + 1 < given.size();
       dash = given.find('-', dash + 1))
    out += Upper(given.substr(dash + 1, 1));
  return out;
}

std::string Join(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

// One field: the tag line and its continuation lines, wrapped at spaces so
// that no line passes 79 columns (a longer word stands alone).
void Field(std::string& out, const std::string& tag, int textColumn, const std::string& text) {
  // With the text column at 5 this leaves 74 characters of text per line.
  const std::size_t width = 79 - static_cast<std::size_t>(textColumn);
  // The tag must not be longer than textColumn, or the unsigned subtraction wraps round.
  std::string lead = tag + std::string(static_cast<std::size_t>(textColumn) - tag.size(), ' ');
  std::size_t pos = 0;
  // Empty text writes nothing at all, not even the tag.
  while (pos < text.size()) {
    std::size_t end = text.size();
    if (end - pos > width) {
      // The search may hit the space just past the width, so a line can be filled exactly.
      end = text.rfind(' ', pos + width);
      // No space lies within this line, so the long word runs on to the next space, or to the end
      // of the text.
      if (end == std::string::npos || end <= pos) end = text.find(' ', pos + width);
      if (end == std::string::npos) end = text.size();
    }
    out += lead + text.substr(pos, end - pos) + "\r\n";
    lead.assign(static_cast<std::size_t>(textColumn), ' ');
    // The space at the break is dropped; the line end and the indent stand in for it.
    pos = end < text.size() ? end + 1 : end;
  }
}

std::string Pages(const Reference& ref, bool shortEnd) {
  const int last = ref.firstPage + ref.pageCount;
  std::string end = std::to_string(last);
  const std::string first = std::to_string(ref.firstPage);
  // First page 3205 with a pageCount of 6 gives 3211; the shared "32" is dropped and "11" remains.
  // When the lengths differ, as in 995-1005, the end is written in full. The loop below always
  // leaves at least one digit.
  if (shortEnd && end.size() == first.size()) {  // CAS writes 3205-11
    std::size_t same = 0;
    while (same + 1 < end.size() && end[same] == first[same]) ++same;
    end = end.substr(same);
  }
  return first + "-" + end;
}

std::string CasEditors(const Reference& ref) {
  // Editors are made from the authors without further draws, so the sequence is the same for every
  // document kind. Surnames come from the end of the list and given names from its start: authors
  // "A, a" and "B, b" become "B, a; A, b; ".
  std::string out = " EDITED BY: ";
  for (std::size_t i = 0; i < ref.authors.size() && i < 3; ++i)
    out += ref.authors[ref.authors.size() - 1 - i].surname + ", " + ref.authors[i].given + "; ";
  return out + "Elsevier: Amsterdam, Neth.";
}

std::string CasSource(const Reference& ref) {
  const std::string vol = std::to_string(ref.volume);
  // The book and conference cases read title[0] and keywords[0], which exist because Draw makes at
  // least 5 title words and 3 keywords.
  switch (ref.doc->kind) {
    case DocKind::Journal:
      return std::string(ref.venue->casName) + ", " + vol + (ref.hasIssue ? "(" + std::to_string(ref.issue) + ")" : "") +
             ", " + Pages(ref, true);
    case DocKind::Book:
      return "Advances in " + ref.title[0] + " Science, " + Pages(ref, true) + CasEditors(ref);
    case DocKind::Conference:
      return "Proc. Int. Conf. " + ref.keywords[0] + ", " + std::to_string(ref.volume % 20 + 1) + "th, " +
             Pages(ref, true) + CasEditors(ref);
    case DocKind::Patent:
      return "Jpn. Kokai Tokkyo Koho, " + std::to_string(ref.pageCount) + " pp.";
    case DocKind::Report:
      return "Report, NREL/TP-" + std::to_string(ref.accession % 1000) + ", " + std::to_string(ref.pageCount) + " pp.";
    case DocKind::Thesis:
      return "(" + std::to_string(ref.year) + ") " + std::to_string(ref.pageCount * 5) +
             " pp. From: Diss. Abstr. Int., B " + std::to_string(ref.year) + ", " + vol + "(" +
             std::to_string(ref.issue % 12 + 1) + "), " + std::to_string(ref.firstPage);
  }
  return {};
}

std::string CasRecord(const Reference& ref, long n, long total) {
  std::string out = "L1   ANSWER " + std::to_string(n) + " OF " + std::to_string(total) + "  CAPLUS  COPYRIGHT " +
                    std::to_string(ref.year + 1) + " ACS\r\n";
  // The part before the colon follows the year: 1998 gives 198.
  out += "AN   " + std::to_string(100 + ref.year % 100) + ":" + std::to_string(ref.accession) + " CAPLUS\r\n";
  std::vector<std::string> title = ref.title;
  title[0][0] = static_cast<char>(title[0][0] >= 'a' && title[0][0] <= 'z' ? title[0][0] - 0x20 : title[0][0]);
  Field(out, "TI", 5, Join(title, " "));
  std::vector<std::string> names;
  for (const Person& p : ref.authors) names.push_back(p.surname + ", " + p.given);
  Field(out, ref.doc->kind == DocKind::Patent ? "IN" : "AU", 5, Join(names, "; "));
  // A patent carries PA and PI lines where the other kinds have CS and LO.
  if (ref.doc->kind == DocKind::Patent) {
    Field(out, "PA", 5, std::string(ref.place->casInstitute) + ", Japan");
    out += "PI   JP 0" + std::to_string(ref.accession) + " A2 " + std::to_string(ref.year) + "0514\r\n";
  } else {
    Field(out, "CS", 5, ref.place->casInstitute);
    Field(out, "LO", 5, ref.place->casLocation);
  }
  Field(out, "SO", 5, CasSource(ref));
  out += "PY   " + std::to_string(ref.year) + "\r\n";
  out += std::string("DT   ") + ref.doc->cas + "\r\n";
  out += std::string("LA   ") + (ref.english ? "English" : "German") + "\r\n";
  Field(out, "AB", 5, Join(ref.abstract, " "));
  Field(out, "KW", 5, Join(ref.keywords, "; "));
  return out;
}

std::string IsiRecord(const Reference& ref, long n, long total) {
  std::string out = "Record " + std::to_string(n) + " of " + std::to_string(total) + "\r\n";
  out += std::string(70, '-') + "\r\n";
  Field(out, "TI", 4, Upper(Join(ref.title, " ")));
  std::vector<std::string> names;
  // No surname here holds a space and the names are joined by a bare ";", so Field can break the
  // author list only between a surname and its initials.
  for (const Person& p : ref.authors) names.push_back(Upper(p.surname) + ", " + Initials(p.given));
  Field(out, "AU", 4, Join(names, ";"));
  Field(out, "NA", 4, ref.place->isiAddress);
  const bool journal = ref.doc->kind == DocKind::Journal;
  // Every kind but a journal article gets a made-up series title, since only articles have a venue
  // to name.
  Field(out, "JN", 4, journal ? ref.venue->isiName : Upper("Advances in " + ref.title[0] + " Science"));
  out += "PY  " + std::to_string(ref.year) + "\r\n";
  out += "VO  " + std::to_string(ref.volume) + "\r\n";
  if (ref.hasIssue) out += "NO  " + std::to_string(ref.issue) + "\r\n";
  out += "PG  " + Pages(ref, false) + "\r\n";
  out += std::string("DT  ") + ref.doc->isi + "\r\n";
  Field(out, "KP", 4, Upper(Join(ref.keywords, ", ")));
  Field(out, "AB", 4, Upper(Join(ref.abstract, " ")));
  out += "\r\n";
  return out;
}

std::string Record(InputKind kind, const Reference& ref, long n, long total) {
  return kind == InputKind::Cas ? CasRecord(ref, n, total) : IsiRecord(ref, n, total);
}

std::string Header(InputKind kind) {
  if (kind == InputKind::Isi) return "BIDS ISI Data Service - Science Citation Index\r\nSearch: TS=(ZEOLITE*)\r\n\r\n";
  return "Welcome to STN International!  Enter x:x\r\n\r\n=> file caplus\r\n"
         "FILE 'CAPLUS' ENTERED AT 09:14:02 ON 12 MAR 1998\r\n=> d l1 1- bib abs\r\n\r\n";
}

std::string Footer(InputKind kind) {
  return kind == InputKind::Cas ? "\r\n=> logoff y\r\nSTN INTERNATIONAL LOGOFF AT 09:31:47 ON 12 MAR 1998\r\n" : "";
}

// How many records make the size: the same draws as the writing pass.
long CountRecords(InputKind kind, std::uint64_t seed, std::uint64_t bytes) {
  // Records are built only to be measured. They state a total of 0 because the real one is not
  // known yet, so the written file comes out slightly larger: a total of 43210 adds 4 bytes per
  // record. The last record may pass the wanted size, and a size no larger than the header gives
  // no records.
  Random random(seed);
  std::uint64_t size = Header(kind).size();
  long n = 0;
  while (size < bytes) size += Record(kind, Draw(random), ++n, 0).size();
  return n;
}

// The generator is taken by reference, so a caller writing several files goes on through the
// sequence instead of repeating the first record.
bool WriteAll(const std::string& path, const std::string& head, InputKind kind, Random& random, long count,
              long total) {
  // Binary mode keeps the CR LF ends exactly as built on every platform.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fputs(head.c_str(), file) >= 0;
  for (long n = 1; ok && n <= count; ++n) {
    const std::string record = Record(kind, Draw(random), total == 1 ? 1 : n, total);
    ok = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  }
  ok = ok && std::fputs(Footer(kind).c_str(), file) >= 0;
  // fclose stands first so that the file is closed even after a failure; it also flushes the
  // buffer, so a full disk may only show here.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

// Names must match exactly, in lower case; on false, kind is left unset.
bool ParseInputKind(const std::string& name, InputKind& kind) {
  if (name != "cas" && name != "isi") return false;
  kind = name == "cas" ? InputKind::Cas : InputKind::Isi;
  return true;
}

const char* KindName(InputKind kind) { return kind == InputKind::Cas ? "cas" : "isi"; }

// bench_run's small-file runs pass no --filter, so there this ending is what selects the filter.
const char* KindEnding(InputKind kind) { return kind == InputKind::Cas ? "TRN" : "isi"; }

// Two passes: each record states the total, which must be known before the first is written. The
// second pass starts a fresh generator from the same seed and so draws the very references that
// were counted.
bool WriteInput(InputKind kind, double megabytes, std::uint64_t seed, const std::string& path) {
  const auto bytes = static_cast<std::uint64_t>(megabytes * 1024 * 1024);
  const long total = CountRecords(kind, seed, bytes);
  Random random(seed);
  return WriteAll(path, Header(kind), kind, random, total, total);
}

bool WriteSmallInputs(InputKind kind, int count, std::uint64_t seed, const std::string& dir) {
  // The result is ignored because the folder may already exist; if it cannot be used, opening the
  // first file fails instead.
  mkdir(dir.c_str(), 0777);
  // One generator serves all the files, so file i holds the i-th reference of the seed.
  Random random(seed);
  for (int i = 1; i <= count; ++i) {
    char name[32];
    // SmallFiles in bench_run.cpp builds the same names on its own, so the two patterns must
    // agree. It also takes the last file's presence to mean the set is complete, which relies on
    // writing in ascending order.
    std::snprintf(name, sizeof name, "/%05d.%s", i, KindEnding(kind));
    if (!WriteAll(dir + name, Header(kind), kind, random, 1, 1)) return false;
  }
  return true;
}
