// Small helpers for the commands' own option parsing.
#pragma once

// A whole decimal number of at least minimum.
bool ParseCount(const char* text, long long minimum, long long& value);

// Takes "--name VALUE" or "--name=VALUE" at argv[i]; advances i past the
// value. value is null when "--name" is the last argument.
bool OptionValue(int argc, char** argv, int& i, const char* name, const char*& value);
