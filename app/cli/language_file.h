// Where quorvex-cli finds a language file: res/ beside the program, then
// Quorvex/res/, then the build tree's res/ two folders above the program,
// then the installed data folder (<prefix>/share/quorvex/res).
#pragma once

#include <string>

// The path of the language file name, or empty when none is found.
std::string FindLanguageFile(const std::string& name);
