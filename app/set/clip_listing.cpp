// ListClipFiles.
#include "app/set/clip_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Serves both directory iterator types. increment(ec) reports errors instead of throwing, and the
// walk stops at the first one, keeping what it found so far.
template <typename Iterator>
void AddFolderClips(Iterator it, std::vector<std::string>& clips)
{
    std::error_code ec;
    for (Iterator end{}; it != end; it.increment(ec)) {
        if (ec)
            break;
        // An entry whose type cannot be read is skipped rather than stopping the walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && HasClipExtension(it->path().string()))
            clips.push_back(it->path().string());
    }
}

}  // namespace

bool HasClipExtension(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    // Lowercases the extension, so "CLIP.AVI" gives ".avi" and matches.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".exp" || ext == ".avi";
}

std::vector<std::string> ListClipFiles(const std::vector<std::string>& arguments, bool recursive,
                                       std::vector<std::string>* emptyFolders)
{
    std::vector<std::string> clips;
    for (const std::string& arg : arguments) {
        std::error_code ec;
        // Anything that is not a folder, including a path that does not exist, is passed on as
        // given and left to the header reader to reject.
        if (!fs::is_directory(arg, ec)) {
            clips.push_back(arg);
            continue;
        }
        std::vector<std::string> found;
        const auto options = fs::directory_options::skip_permission_denied;
        if (recursive)
            AddFolderClips(fs::recursive_directory_iterator(arg, options, ec), found);
        else
            AddFolderClips(fs::directory_iterator(arg, options, ec), found);
        // A folder that cannot be opened also yields nothing and is reported here as empty.
        if (found.empty() && emptyFolders)
            emptyFolders->push_back(arg);
        // Sorting is per folder by full path string; files named directly keep their argument
        // order.
        std::sort(found.begin(), found.end());
        clips.insert(clips.end(), found.begin(), found.end());
    }
    return clips;
}
