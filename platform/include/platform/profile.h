// Profile (INI) file routines over the host's settings file.
#pragma once

#pragma GCC visibility push(default)
namespace platform {

// The value of key in section of the file: its leading decimal digits, or 0
// when it has none; defaultValue when the file, the section or the key is
// absent. Section and key names match without regard to case; blanks around
// names and values are ignored.
unsigned GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                              const char* fileName) noexcept;

// Sets key in section to value: replaces the value of the key's line (the
// first one that GetPrivateProfileInt would read), or adds "key=value" after
// the section's last line, or adds the section with the key at the end of the
// file (which is created when missing). Every other line stays byte for byte;
// new lines end as the file's first line does. Names match as above.
//
// The file is replaced whole and atomically: the new content goes to a fresh
// temporary file beside it, which is synced and renamed over it, so that a
// failure leaves the old file as it was (and no temporary behind). A symbolic
// link is kept; its target is replaced. Answers 1 on success, 0 on failure,
// and for names or a value that contain a line end, a section name with "]"
// or a key with "=" (nothing is written then).
int WritePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) noexcept;

}  // namespace platform
#pragma GCC visibility pop
