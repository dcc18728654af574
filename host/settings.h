// Where the host's settings file lies.
#pragma once
#include <string>

// The settings file: the one named, or refimport.ini in the user's
// configuration directory ($XDG_CONFIG_HOME, else ~/.config), which is created
// empty when it is missing. Answers an empty path and sets error on failure,
// and for a named file that is a directory.
std::string ResolveSettingsFile(const std::string& named, std::string& error);
