// The BIDS (ISI) filter's options word, kept in the settings file (section
// "BIDS", key "Opts"), and its options dialog "OPTDLG".
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/types.h"

// Options word bits.
inline constexpr std::uint16_t OptUnread = 0x01;
inline constexpr std::uint16_t OptLowerCase = 0x02;
inline constexpr std::uint16_t OptDocTypeAsKeyword = 0x04;
inline constexpr std::uint16_t OptionsNotRead = 0xFFFF;
inline constexpr int DefaultIsiOptions = 7;

extern std::uint16_t IsiOptions;
// Whether IsiOptions holds what the settings file said: kept apart from the
// word, since any value, 0xFFFF too, may be stored there.
extern bool IsiOptionsRead;

// Reads the options word from the settings file ("BIDS", "Opts", default 7).
std::uint16_t ReadIsiOptions(const char* iniPath);
// Reads it into IsiOptions unless that has been done since start-up.
void ReadIsiOptionsOnce(const char* iniPath);

extern platform::ModuleHandle IsiInstance;
extern const platform::DialogTemplate OptDlgTemplate;

// Shows the options dialog "OPTDLG" and keeps the options chosen; "Ok"
// also stores them in the settings file.
void ShowIsiOptions(platform::WindowHandle owner, const char* iniPath);
