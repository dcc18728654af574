// LOADREF: finds the next record of the input, parses it and hands it back.
#pragma once
#include "cas_state.h"
#include "platform/types.h"

RefRecordOf<CasSlotCount>* LoadRef(platform::WindowHandle owner, TextRecord* input, const char* iniPath);
