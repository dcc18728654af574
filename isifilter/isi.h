// The BIDS (ISI) filter's state and routines. One set of state per loaded
// library; the exported entry points (module.cpp) are thin wrappers.
#pragma once
#include <cstdint>

#include "refrecord.h"
#include "textrecord.h"

using IsiRecord = RefRecordOf<IsiSlotCount>;

inline constexpr std::size_t IsiBufferSize = 8192;  // 8191 characters and a NUL

// Options word bits.
inline constexpr std::uint16_t OptUnread = 0x01;
inline constexpr std::uint16_t OptLowerCase = 0x02;
inline constexpr std::uint16_t OptDocTypeAsKeyword = 0x04;
inline constexpr std::uint16_t OptionsNotRead = 0xFFFF;
inline constexpr int DefaultIsiOptions = 7;

// Between two lines of one field, until post-processing makes it a space.
inline constexpr char JoinMark = 0x01;

extern IsiRecord RefRecord;
extern char* LineBuffer;
extern char* WorkBuffer;
extern std::uint16_t IsiOptions;
// Whether IsiOptions holds what the settings file said: kept apart from the
// word, since any value, 0xFFFF too, may be stored there.
extern bool IsiOptionsRead;

extern const char FormatName[];
extern const char FileSpecs[];

// Library start-up: hands the filter's runtime-error message to the contract,
// installs the exit procedure, obtains both buffers, marks the options as not
// read. Resets every piece of state first.
void IsiStartup();

// Reads the next record; answers the record on every path.
IsiRecord* LoadRef(TextRecord& input, const char* iniPath);

// Appends the text of the line in LineBuffer to slot k (a new allocation).
void AppendFieldLine(char* workBuffer, const char* lineBuffer, int slot);

// The second half of LoadRef: joins, cases, splits and extends the fields.
void PostProcessRecord();

// Slot texts are allocations of exactly their length plus the NUL.
char* NewSlotText(const char* text, std::size_t length);
void ReleaseSlotText(int slot);
void ReleaseRecordTexts();

// Reads the options word from the settings file ("BIDS", "Opts", default 7).
std::uint16_t ReadIsiOptions(const char* iniPath);
// Reads it into IsiOptions unless that has been done since start-up.
void ReadIsiOptionsOnce(const char* iniPath);
