#include "writer.h"

const std::vector<std::string>& FormatNames() {
  static const std::vector<std::string> names = {"text", "ris", "bibtex", "csl-json", "raw"};
  return names;
}

std::unique_ptr<ReferenceWriter> MakeWriter(const std::string& format, std::FILE* out) {
  if (format == "raw") return MakeRawWriter(out);
  if (format == "ris") return MakeRisWriter(out);
  if (format == "bibtex") return MakeBibtexWriter(out);
  if (format == "csl-json") return MakeCslJsonWriter(out);
  if (format == "text") return MakeTextWriter(out);
  return nullptr;
}

std::string JsonUtf8(const std::string& utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}
