// Where the program finds its files: the program folder (the executable's
// folder), resources under "res/", then "Quorvex/res/", then the installed
// data folder "../share/quorvex/res"; and the clip named on the command line,
// taken relative to the folder the user started the program from.
#pragma once

#include <string>
#include <vector>

// The folder of the running executable, without a trailing slash; empty
// when it cannot be read.
std::string ExecutableFolder();

// The resource folders to try, in order.
std::vector<std::string> ResourceFolders(const std::string& programFolder);

// The first existing programFolder-relative resource named name, or "".
std::string FindResource(const std::string& programFolder, const std::string& name);

// The language file name for a switch of language: programFolder/res, then
// currentDir/res (the same folder unless the user has moved elsewhere), then
// programFolder/Quorvex/res, currentDir/Quorvex/res, and the installed data
// folder. The first existing file, or "" (the current file is kept).
std::string FindLanguageFile(const std::string& programFolder, const std::string& name,
                             const std::string& currentDir);

// An absolute path for a command-line argument: relative names are joined
// to startDir (the working directory at start).
std::string ResolveStartPath(const std::string& argument, const std::string& startDir);

// The clip named on the command line: the first argument that is not an
// option ("-x", "--xyz"; "--" ends the options), or "" when there is none.
std::string ClipArgument(const std::vector<std::string>& arguments);
