// The INI reader behind CIniFile: a bounded read of the whole file, then one
// pass over its lines.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Cuts s after maxChars code points; a cut never falls inside a UTF-8
// sequence (a continuation byte is never the start of a character).
std::string_view CutChars(std::string_view s, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
        if (!continuation && chars++ == maxChars)
            return s.substr(0, i);
    }
    return s;
}

// Reads a regular file of at most maxBytes; false otherwise.
bool ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text)
{
    // O_NONBLOCK: a FIFO in the path's place must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0
        && static_cast<unsigned long long>(st.st_size) <= maxBytes;
    if (ok) {
        // The file may change between fstat and read: read up to one byte
        // more than it had, and refuse it if it grew meanwhile.
        text->resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        ok = ok && got <= static_cast<size_t>(st.st_size);
        text->resize(ok ? got : 0);
    }
    ::close(fd);
    return ok;
}

} // namespace

bool FindIniValue(const std::string& text, const std::string& section, const std::string& key, std::string* value)
{
    std::string_view rest(text);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    const std::string_view wantSection = Trim(section), wantKey = Trim(key);
    bool inSection = false;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos)
                inSection = EqualNoCase(Trim(line.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!inSection)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || !EqualNoCase(Trim(line.substr(0, eq)), wantKey))
            continue;
        std::string_view v = Trim(line.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        v = CutChars(v, CIniFile::kMaxValueChars);
        value->assign(v.data(), v.size());
        return true;
    }
    return false;
}

std::string CIniFile::GetString(const std::string& section, const std::string& key, const std::string& def) const
{
    std::string value;
    if (m_text) {
        if (m_text->size() > kMaxFileBytes || !FindIniValue(*m_text, section, key, &value))
            return def;
        return value;
    }
    if (m_strPath.empty())
        return def;
    std::string text;
    if (!ReadSmallFile(m_strPath, kMaxFileBytes, &text) || !FindIniValue(text, section, key, &value))
        return def;
    return value;
}
