// The two filter plug-ins linked into the page: each one's objects are linked
// into one object and every name it defines is given the plug-in's prefix
// (tools/prefix-symbols.mjs), so the two keep their own state side by side.
// The loader answers their paths from this table.
#pragma once

// The paths the host finds the plug-ins at; each holds the plug-in's own
// object code (the CAS one stamped), for the CAS filter's integrity check.
inline constexpr const char* CasFilterPath = "/lib/refimport/libcasfilter.so";
inline constexpr const char* IsiFilterPath = "/lib/refimport/libisifilter.so";

void RegisterBuiltinFilters();
