// The profile routines over arbitrary INI files: the first byte picks the
// section and key looked up, the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/refimport-fuzz-profile-" + std::to_string(getpid()) + ".ini";
  if (size < 1) return 0;
  static const char* const sections[] = {"BIDS", "CA", "", " x "};
  static const char* const keys[] = {"Opts", "opts", "", "="};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  platform::GetPrivateProfileInt(sections[data[0] & 3], keys[(data[0] >> 2) & 3], 7, path.c_str());
  return 0;
}
