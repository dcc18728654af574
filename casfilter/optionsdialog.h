// The options dialog "OPTIONS": answers the word the dialog ends with.
#pragma once
#include <cstdint>

#include "platform/types.h"

std::int16_t ShowOptionsDialog(platform::WindowHandle owner);
