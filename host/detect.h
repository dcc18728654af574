// Telling a download's format by its records, for a file whose name no
// filter's patterns claim (such as download.txt, or standard input).
#pragma once
#include <string_view>

enum class ContentMatch { None, Cas, Isi, Both };

// What the text (the start of a file as the filters read it) holds:
// CAS records (a line containing "COPYRIGHT" followed by tagged lines) and
// BIDS (ISI) records (a line beginning "Record", one line, then tagged lines).
// A tagged line has a two-letter tag in columns 1-2 (A-Z, then A-Z or a digit)
// followed by a blank or the line's end.
ContentMatch MatchContent(std::string_view text);
