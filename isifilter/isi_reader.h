// LOADREF of the BIDS (ISI) filter: finds the next record and collects its
// tagged lines into the slots.
#pragma once
#include "isi_state.h"
#include "textrecord.h"

// Reads the next record; answers the record on every path.
IsiRecord* LoadRef(TextRecord& input, const char* iniPath);

// Appends the text of the line in lineBuffer to slot k (a new allocation).
void AppendFieldLine(char* workBuffer, const char* lineBuffer, int slot);
