// Reading fixture files by name.
#pragma once
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// Joins fixture names to a fixed folder and carries whole files in binary mode, so CR LF and 8-bit
// bytes stay as they are.
inline std::string FixturePath(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unreadable file throws here, so it can't pass for an empty one.
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string ReadFixture(const std::string& name) { return ReadFile(FixturePath(name)); }

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}
