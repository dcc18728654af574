// The profile routines over arbitrary INI files: the first byte picks the
// section and key, the next two a value, the rest is the file. The file is
// read, then the value written: afterwards GetPrivateProfileInt must read the
// value back, and the old content may differ from the new one inside one line
// only (the key's value replaced, or lines added; a line ends at CR LF, CR or
// LF), so that every other line is kept byte for byte. Nothing but the file may be left in its folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_files.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char name[] = "/tmp/refimport-fuzz-profile-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  static const std::string path = dir + "/refimport.ini";
  if (size < 3) return 0;
  static const char* const sections[] = {"BIDS", "CA", "Two Words", " x "};
  static const char* const keys[] = {"Opts", "opts", "Key 2", " k "};
  const char* section = sections[data[0] & 3];
  const char* key = keys[(data[0] >> 2) & 3];
  const unsigned value = data[1] | (data[2] << 8);
  const std::string old(reinterpret_cast<const char*>(data + 3), size - 3);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(old.data(), 1, old.size(), file);
  std::fclose(file);

  platform::GetPrivateProfileInt(section, key, 7, path.c_str());
  const std::string text = (data[0] & 0x10 ? " " : "") + std::to_string(value);
  if (platform::WritePrivateProfileString(section, key, text.c_str(), path.c_str()) != 1) std::abort();
  if (platform::GetPrivateProfileInt(section, key, 7, path.c_str()) != value) std::abort();
  const std::string fresh = ReadAll(path);
  std::size_t prefix = 0;
  while (prefix < old.size() && prefix < fresh.size() && old[prefix] == fresh[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < old.size() - prefix && suffix < fresh.size() - prefix &&
         old[old.size() - 1 - suffix] == fresh[fresh.size() - 1 - suffix])
    ++suffix;
  if (old.substr(prefix, old.size() - prefix - suffix).find_first_of("\r\n") != std::string::npos) std::abort();
  if (EntriesIn(dir) != 1) std::abort();
  return 0;
}
