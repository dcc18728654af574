#include "cas_sourcesplit.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cas_casemap.h"
#include "cas_state.h"
#include "cas_texthelp.h"

namespace {

ShortText PiecePart;
ShortText RestPart;

void SetTrimmed(int slot, ShortText text) {
  TrimSet(WhitespaceSet, text);
  SetSlotText(slot, text);
}

// Where "EDITED BY:" starts in the source, without regard to case, or -1.
// Upper-casing (UpcaseChar) moves only a-z onto A-Z, so a character is one
// of the mark's letters in either case and nothing else: the mark is found
// by its colon, seldom seen in a source, and the nine characters before it.
int EditorsMark() {
  static constexpr char mark[] = "edited by:";
  constexpr std::size_t n = sizeof mark - 1;
  const auto matchesAt = [](std::size_t at) {
    for (std::size_t k = 0; k < n; ++k) {
      const char c = SourceText.Chars[at + k];
      const bool letter = mark[k] >= 'a' && mark[k] <= 'z';
      if ((letter ? static_cast<char>(c | 0x20) : c) != mark[k]) return false;
    }
    return true;
  };
  const std::size_t length = SourceText.Length;
  for (std::size_t from = n - 1; from < length; ++from) {
    const void* colon = std::memchr(SourceText.Chars + from, ':', length - from);
    if (colon == nullptr) break;
    from = static_cast<std::size_t>(static_cast<const char*>(colon) - SourceText.Chars);
    if (matchesAt(from - (n - 1))) return static_cast<int>(from - (n - 1));
  }
  return -1;
}

// Each name that a semicolon ends goes to Editors with CR LF; the text after
// the last semicolon is dropped.
void TakeEditors(ShortText editors) {
  static const ShortText semicolon = MakeShortText(";");
  while (std::memchr(editors.Chars, ';', editors.Length) != nullptr) {
    SplitAtFirstOf(semicolon, editors, PiecePart, editors);
    TrimSet(WhitespaceSet, PiecePart);
    AppendToSlot(Editors, PiecePart);
    AppendToSlot(Editors, "\r\n");
  }
}

// A journal's source is cut in place, by spans of SourceText, as the split
// routines would cut copies of it: every record has one.
struct Cut {
  TextSpan Before;
  TextSpan After;
};

// One past the text's last c, or 0 with none. Where SSE2 is at hand the
// text is looked at sixteen characters at a time from its end: the cuts of a
// source stand a few characters before it. The first few characters of a
// longer text are looked at by the block at its start, its marks of the
// characters already seen dropped.
std::size_t EndOfLast(char c, TextSpan text) {
  std::size_t k = text.Length;
#if defined(__SSE2__)
  const auto marks = [&text, c](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.Chars + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
  };
  for (; k >= 16; k -= 16)
    if (const unsigned found = marks(k - 16); found != 0) return k - 16 + static_cast<std::size_t>(std::bit_width(found));
  if (text.Length >= 16) return static_cast<std::size_t>(std::bit_width(marks(0) & ((1u << k) - 1)));
#endif
  while (k > 0 && text.Chars[k - 1] != c) --k;
  return k;
}

// As SplitAtLast: with no c, the whole text and an empty one.
Cut CutAtLast(char c, TextSpan text) {
  if (const std::size_t k = EndOfLast(c, text); k > 0) return {{text.Chars, k - 1}, {text.Chars + k, text.Length - k}};
  return {text, {text.Chars, 0}};
}

// As SplitAtFirstOf with one delimiter: with no c, both are the whole text.
// By a plain loop: the texts cut so (a volume and an issue) are a few
// characters long, shorter than a call to memchr.
Cut CutAtFirst(char c, TextSpan text) {
  std::size_t k = 0;
  while (k < text.Length && text.Chars[k] != c) ++k;
  if (k == text.Length) return {text, text};
  return {{text.Chars, k}, {text.Chars + k + 1, text.Length - k - 1}};
}

void SetTrimmed(int slot, TextSpan text) {
  text = TrimmedWhitespace(text);
  SetSlotText(slot, text.Chars, text.Length);
}

}  // namespace

// Journal, volume (issue) and pages, by the last two commas.
void SplitJournalSource() {
  const Cut pages = CutAtLast(',', SpanOf(SourceText));
  SetTrimmed(Pages, pages.After);
  const Cut journal = CutAtLast(',', pages.Before);
  SetTrimmed(Journal, journal.Before);
  const TextSpan numbers = journal.After;
  const Cut volume = CutAtFirst('(', numbers);
  if (volume.Before.Length == numbers.Length) {  // no issue: the cut found no '('
    SetTrimmed(Volume, numbers);
    return;
  }
  SetTrimmed(Volume, volume.Before);
  SetTrimmed(Issue, CutAtFirst(')', volume.After).Before);
}

void SplitOtherSource() {
  const TextSpan name = CutAtLast(',', SpanOf(SourceText)).Before;
  SetSlotText(Journal, name.Chars, name.Length);
}

void SplitBookSource() {
  const int mark = EditorsMark();
  if (mark >= 0) {
    // The mark's ten characters and the one after it are skipped, and so is
    // the source's last character (its closing space).
    const int start = mark + 11;
    const int end = SourceText.Length - 1;
    ShortText editors;
    AssignText(editors, SourceText.Chars + (start < end ? start : 0), start < end ? end - start : 0);
    SourceText.Length = static_cast<std::uint8_t>(mark);
    TakeEditors(editors);
  }
  SplitAtLast(',', SourceText, PiecePart, RestPart);
  SetTrimmed(Pages, RestPart);
  SetSlotText(Journal, PiecePart);
}
