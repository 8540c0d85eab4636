// The clip files a list of arguments names: each file as given, each
// folder's .exp and .avi files (any case) in name order, its subfolders too
// when recursive. Shared by the headless tool's clip sets and evidence sets.
#pragma once

#include <string>
#include <vector>

// A folder with no clip is added to emptyFolders when that is not null.
std::vector<std::string> ListClipFiles(const std::vector<std::string>& arguments, bool recursive,
                                       std::vector<std::string>* emptyFolders);

// The name ends in .exp or .avi (any case).
bool HasClipExtension(const std::string& path);
