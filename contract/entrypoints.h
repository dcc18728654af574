// The entry points every filter exports by name, and the macro that exports
// them. Each one runs its body under GuardEntry (entryguard.h).
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "textrecord.h"

#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
typedef const char* (*WhoAmIFunc)();
typedef const char* (*GetSpecsFunc)();
// Answers the filter's RefRecord (RefRecordOf<13> or RefRecordOf<12>).
typedef void* (*LoadRefFunc)(platform::WindowHandle window, TextRecord* input, const char* iniPath);
typedef void (*OptsFunc)(platform::WindowHandle window, const char* iniPath);
typedef std::uint16_t (*WepFunc)(std::uint16_t exitType);
}
