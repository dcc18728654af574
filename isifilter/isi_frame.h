// The BIDS (ISI) filter's start-up and the texts of its WHOAMI and GETSPECS.
#pragma once

extern const char FormatName[];
extern const char FileSpecs[];

// Library start-up: hands the filter's runtime-error message to the contract,
// installs the exit procedure, obtains both buffers, marks the options as not
// read. Resets every piece of state first.
void IsiStartup();
