// The snapshot's file names.
#include "app/still/snapshot_name.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Leading decimal number as atoi reads it: blanks, an optional sign, digits.
int LeadingNumber(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    long v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        v = std::min(v * 10 + (s[i] - '0'), 1000000000L);
    return static_cast<int>(negative ? -v : v);
}

int Piece(const std::string& text, size_t pos)
{
    return pos < text.size() ? LeadingNumber(text.substr(pos, 2)) : 0;
}

}  // namespace

std::string SnapshotChannelTag(int ipCamera, const std::string& cameraText)
{
    char buf[32];
    if (ipCamera >= 1 && ipCamera <= 8)
        std::snprintf(buf, sizeof(buf), "[IP%02d]", ipCamera);
    else
        std::snprintf(buf, sizeof(buf), "[CH%02d]", LeadingNumber(cameraText));
    return buf;
}

std::string SnapshotTimeStamp(const std::string& timeText)
{
    char buf[96];
    std::snprintf(buf, sizeof(buf), "%02d%02d%02d_%02d%02d%02d", Piece(timeText, 9), Piece(timeText, 1),
                  Piece(timeText, 4), Piece(timeText, 12), Piece(timeText, 15), Piece(timeText, 18));
    return buf;
}

std::string SnapshotDefaultName(int ipCamera, const std::string& cameraText, const std::string& timeText)
{
    return SnapshotChannelTag(ipCamera, cameraText) + SnapshotTimeStamp(timeText) + ".jpg";
}

std::string SnapshotSaveName(const std::string& typed)
{
    const bool hasExt = typed.size() >= 4 && typed.compare(typed.size() - 4, 4, ".jpg") == 0;
    return hasExt ? typed : typed + ".jpg";
}

bool SnapshotNameStaysInFolder(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
