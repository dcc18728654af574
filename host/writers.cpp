/*
 * Maps format names to their writers; the name list and the chain of comparisons are separate, so
 * a new format goes into both.
 */
#include "writer.h"

const std::vector<std::string>& FormatNames() {
  static const std::vector<std::string> names = {"text", "ris", "bibtex", "csl-json", "raw"};
  return names;
}

// Names are compared exactly, case included: "RIS" gives null.
std::unique_ptr<ReferenceWriter> MakeWriter(const std::string& format, OutputSink& out) {
  if (format == "raw") return MakeRawWriter(out);
  if (format == "ris") return MakeRisWriter(out);
  if (format == "bibtex") return MakeBibtexWriter(out);
  if (format == "csl-json") return MakeCslJsonWriter(out);
  if (format == "text") return MakeTextWriter(out);
  return nullptr;
}
