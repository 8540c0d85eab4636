// The language file for the headless commands' texts: a name such as
// "english" (looked up in the program's res folders) or a path to an INI
// file.
#pragma once

#include <string>

#include "app/still/text_lookup.h"

// The file for name; "" when there is none. A name without '/' must be
// letters only and is looked up as "<name>.ini" in <program>/res,
// <program>/Quorvex/res, the build tree's res and <prefix>/share/quorvex/res.
std::string FindLanguageFile(const std::string& name);

// A lookup into file (every lookup gives its default for "").
TextLookup LanguageLookup(const std::string& file);
