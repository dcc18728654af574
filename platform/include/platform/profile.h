// Profile (INI) file routines over the host's settings file.
#pragma once

namespace platform {

// The value of key in section of the file: its leading decimal digits, or 0
// when it has none; defaultValue when the file, the section or the key is
// absent. Section and key names match without regard to case; blanks around
// names and values are ignored.
unsigned GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                              const char* fileName) noexcept;

}  // namespace platform
