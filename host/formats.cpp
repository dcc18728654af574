/*
 * Holds the one table of output formats and answers lookups from it: a file ending to a format
 * name, and the joined lists of names and endings. Table order is also the order of those lists.
 */
#include "formats.h"

#include <filesystem>

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {"text", {".txt"}, "a readable listing, one labelled field per line (the default)"},
      {"ris", {".ris"}, "RIS tagged lines, as reference managers import them"},
      {"bibtex", {".bib"}, "BibTeX entries for BibTeX and biber/BibLaTeX"},
      {"csl-json", {".json"}, "a CSL-JSON array, as citeproc-js, Zotero and pandoc read it"},
      {"raw", {".jsonl"}, "the filters' records exactly as they come, one JSON line per call"},
  };
  return formats;
}

std::string FormatForFile(const std::string& path) {
  // Only the last ending counts, so "refs.old.BIB" gives ".bib" once lowered. A name that is just
  // ".bib" has no extension for std::filesystem and so gets "text".
  std::string ending = std::filesystem::path(path).extension().string();
  if (ending.empty()) return "text";
  for (char& c : ending)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const OutputFormat& format : OutputFormats())
    for (const std::string& known : format.endings)
      if (ending == known) return format.name;
  return "";
}

std::string FormatNameList() {
  std::string list;
  for (const OutputFormat& format : OutputFormats()) {
    if (!list.empty()) list += ", ";
    list += format.name;
  }
  return list;
}

std::string FormatEndingList() {
  std::string list;
  for (const OutputFormat& format : OutputFormats())
    for (const std::string& ending : format.endings) {
      if (!list.empty()) list += ", ";
      list += ending;
    }
  return list;
}
