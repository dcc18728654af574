// The output formats as the command line knows them: each one's name, the
// endings of an -o file that choose it, and a line on what it is.
#pragma once
#include <string>
#include <vector>

struct OutputFormat {
  std::string name;
  std::vector<std::string> endings;  // lower case, with the dot
  std::string description;
};

const std::vector<OutputFormat>& OutputFormats();

// The format an -o file's ending names, matched without regard to case:
// "text" for a file without an ending, "" for an ending that names none.
std::string FormatForFile(const std::string& path);
// "text, ris, ..." and ".txt, .ris, ..." for messages.
std::string FormatNameList();
std::string FormatEndingList();
