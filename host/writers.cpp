#include <cstdio>

#include "writer.h"

const std::vector<std::string>& FormatNames() {
  static const std::vector<std::string> names = {"text", "ris", "bibtex", "csl-json", "raw"};
  return names;
}

std::unique_ptr<ReferenceWriter> MakeWriter(const std::string& format, OutputSink& out) {
  if (format == "raw") return MakeRawWriter(out);
  if (format == "ris") return MakeRisWriter(out);
  if (format == "bibtex") return MakeBibtexWriter(out);
  if (format == "csl-json") return MakeCslJsonWriter(out);
  if (format == "text") return MakeTextWriter(out);
  return nullptr;
}

std::string JsonUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  std::size_t plain = 0;  // start of the run of characters that need no escape
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
    out.append(utf8, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      }
    }
  }
  out.append(utf8, plain, std::string::npos);
  out += '"';
  return out;
}
