// The options dialog "OPTIONS": five check boxes for the five option bits.
#pragma once
#include <cstdint>

#include "platform/dialog.h"
#include "platform/types.h"

extern const platform::DialogTemplate OptionsTemplate;

// Runs the dialog with the boxes of the options word and answers the word it
// ends with: the boxes for OK, the word as it was for Abort and when the
// dialog cannot be shown.
std::int16_t ShowOptionsDialog(platform::WindowHandle owner, std::int16_t options);
