// The options word, kept as the key line "Opts=" in the "[CA]" section of the
// host's settings file, and the flags that make LOADREF read it again.
#pragma once
#include <cstdint>

#include "platform/types.h"

inline constexpr std::int16_t OptSelectiveImport = 0x01;
inline constexpr std::int16_t OptDocTypeKeyword = 0x02;
inline constexpr std::int16_t OptLanguageKeyword = 0x04;
inline constexpr std::int16_t OptSourceKeyword = 0x08;
inline constexpr std::int16_t OptTruncationAlert = 0x10;

extern std::int16_t CasOptions;
extern bool OptionsPending;  // set at start-up
extern bool OptionsChanged;  // set by OPTS

// Reads the word from the "[CA]" section. A missing file or section leaves it
// as it is; a section without a usable key line makes it 0.
void ReadCasOptions(const char* iniPath);
// Replaces the settings file by a copy whose "[CA]" section holds the key
// line for CasOptions. The new content is written beside the file and renamed
// over it, so a failure leaves the file as it was.
void WriteCasOptions(const char* iniPath);
// The body of OPTS: read, let the user choose, rewrite, tell LOADREF.
void RunOptions(platform::WindowHandle owner, const char* iniPath);
