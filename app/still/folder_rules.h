// The snapshot folder's rules: folder names, absolute paths that are
// checked and created component by component, the creation offer, and the
// default folder in the user's home folder.
#pragma once

#include <functional>
#include <string>

// Not empty, no blank, tab or full stop at either end, none of
// " * / : < > ? \ |.
bool IsValidFolderName(const std::string& name);

enum FolderCheck {
    FOLDER_OK = 0,
    FOLDER_INVALID = 1,        // not an absolute path of valid names
    FOLDER_CANNOT_CREATE = 2,  // a folder of it is missing and could not be made
};

// Longest path accepted, in bytes.
inline constexpr size_t kMaxFolderPathBytes = 4095;

// "/" alone is the root. Any other path starts with '/' and continues with
// valid folder names separated by single '/' (no trailing '/'). Unless
// checkOnly, each folder of the path is created when missing (0777 less the
// umask) and must be a folder afterwards. Folders made before a later
// failure stay.
int CheckFolderPath(const std::string& path, bool checkOnly);

// True when path names an existing folder.
bool FolderExists(const std::string& path);

// How ValidateOrCreateFolder talks to the user: a yes/no question and a
// warning, both given the finished text.
struct FOLDER_PROMPTS {
    std::function<bool(const std::string& question)> ask;
    std::function<void(const std::string& message)> warn;
};

std::string FolderInvalidMessage(const std::string& path);
std::string FolderCannotCreateMessage(const std::string& path);
std::string FolderCreateQuestion(const std::string& path);

// 0 accepted (it exists, or it was created after the user agreed), -1 the
// user declined the creation, 1 or 2 rejected (the user was told why).
int ValidateOrCreateFolder(const std::string& path, const FOLDER_PROMPTS& prompts);

// "<home>/QM Series Exported files", created when missing. home is $HOME
// (or the password entry's folder) when empty. created is false when the
// folder is missing and could not be made; the path is returned anyway.
std::string DefaultSnapshotFolder(bool* created, const std::string& home = std::string());
// The same path, nothing created.
std::string DefaultSnapshotFolderPath(const std::string& home = std::string());
