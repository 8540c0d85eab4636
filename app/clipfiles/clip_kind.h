// Which reader opens a clip file: an AVI by its RIFF "AVI " signature,
// otherwise by its extension (".exp" or ".avi", any case); anything else is
// not a clip.
#pragma once

#include <string>

enum class ClipKind { None, Export, Avi };

// Reads at most the first 12 bytes of the file; a file that cannot be read
// is judged by its extension alone (its reader then reports it).
ClipKind ClipKindOf(const std::string& path);
// The extension rule alone: the text after the last dot of the file name.
ClipKind ClipKindOfName(const std::string& path);
