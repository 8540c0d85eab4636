// The language of the headless commands' texts: a name such as "english"
// or a path to an INI file.
#pragma once

#include <string>

#include "app/still/text_lookup.h"

// The file for name; "" when there is none. A name without '/' must be
// letters only and is looked up as "<name>.ini" where the program finds its
// language files.
std::string FindLanguage(const std::string& name);

// A lookup into file (every lookup gives its default for "").
TextLookup LanguageLookup(const std::string& file);
