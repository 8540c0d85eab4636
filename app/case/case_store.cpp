/*
 * Moves cases between disk and memory and records their integrity. Loading reads at most
 * kMaxCaseFileBytes through ReadBounded and parses the text through ParseCaseJson. Saving
 * serializes first; if a file already exists at the path, it loads that file and refuses to write
 * unless its audit log is an unchanged prefix of the new one. MakeAuditEntry stamps an entry with
 * UTC time, the effective user's name and the program version, and FileSha256 hashes a file
 * through OpenSSL's EVP interface.
 */
#include "app/case/case_store.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <openssl/evp.h>

#include "app/cache/atomic_file.h"

namespace {

// Lets File close its stream on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads at most limit bytes; more is an error.
bool ReadBounded(const std::string& path, size_t limit, std::string* data, std::string* error, bool* missing)
{
    *missing = false;
    // missing is set only for ENOENT, so SaveCaseFile can tell a file that does not exist yet from
    // one it cannot read.
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *missing = errno == ENOENT;
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    data->clear();
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, f.get())) > 0) {
        // The limit is checked before appending, so data never grows past it; the message gives
        // the limit in MiB, for example 64.
        if (data->size() + got > limit) {
            *error = path + ": larger than " + std::to_string(limit >> 20) + " MiB: no case file";
            return false;
        }
        data->append(block, got);
    }
    if (std::ferror(f.get())) {
        *error = path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}

bool LoadText(const std::string& path, const std::string& text, CASE_FILE* out, std::string* error)
{
    std::string why;
    if (!ParseCaseJson(text, out, &why)) {
        *error = path + ": " + why;
        return false;
    }
    return true;
}

std::string HexOf(const unsigned char* bytes, unsigned n)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < n; ++i) {
        // Each byte gives two lowercase hex digits, high nibble first; for example, 0x3a gives
        // "3a".
        s.push_back(kHex[bytes[i] >> 4]);
        s.push_back(kHex[bytes[i] & 15]);
    }
    return s;
}

}  // namespace

bool LoadCaseFile(const std::string& path, CASE_FILE* out, std::string* error)
{
    std::string text;
    bool missing = false;
    if (!ReadBounded(path, kMaxCaseFileBytes, &text, error, &missing))
        return false;
    return LoadText(path, text, out, error);
}

bool SaveCaseFile(const std::string& path, const CASE_FILE& c, std::string* error)
{
    std::string text;
    std::string why;
    if (!CaseToJson(c, &text, &why)) {
        *error = path + ": " + why;
        return false;
    }
    std::string old;
    bool missing = false;
    // An existing file must load, and its audit log must be a prefix of c's. Any read failure
    // other than a missing file stops the save.
    if (ReadBounded(path, kMaxCaseFileBytes, &old, &why, &missing)) {
        CASE_FILE before;
        if (!LoadText(path, old, &before, &why)) {
            *error = why + " (not overwritten; save the case under another name)";
            return false;
        }
        // Entries are compared field by field, so a changed field in any earlier entry fails the
        // check, as do 3 stored entries against 2 new ones.
        const bool prefix = before.audit.size() <= c.audit.size() &&
                            std::equal(before.audit.begin(), before.audit.end(), c.audit.begin());
        if (!prefix) {
            *error = path + ": the audit log only grows; this save would drop or change earlier entries";
            return false;
        }
    } else if (!missing) {
        *error = why;
        return false;
    }
    return WriteFileAtomically(path, text, error);
}

CASE_AUDIT_ENTRY MakeAuditEntry(const std::string& action, const std::string& programVersion)
{
    CASE_AUDIT_ENTRY a;
    a.action = action;
    a.programVersion = programVersion;
    // The stamp is in UTC via gmtime_r, in the YYYY-MM-DDTHH:MM:SSZ form the case uses for its
    // times.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    a.timeUtc = stamp;
    // The account the program runs as; the login of the terminal may be
    // another, or none.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        a.login = found->pw_name;
    else if (const char* user = std::getenv("USER"))
        a.login = user;
    // The login is cut to kMaxCaseShortText bytes to keep the entry within the case's bound.
    if (a.login.size() > kMaxCaseShortText)
        a.login.resize(kMaxCaseShortText);
    return a;
}

bool FileSha256(const std::string& path, std::string* hex, std::string* error)
{
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        *error = "SHA-256 is not available";
        return false;
    }
    // The file is hashed in 1 MiB blocks, so memory use does not grow with the clip's size.
    std::unique_ptr<unsigned char[]> block(new unsigned char[1 << 20]);
    size_t got;
    while ((got = std::fread(block.get(), 1, 1 << 20, f.get())) > 0)
        EVP_DigestUpdate(ctx.get(), block.get(), got);
    if (std::ferror(f.get())) {
        *error = path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    // For SHA-256, n is 32, which gives 64 hex characters.
    EVP_DigestFinal_ex(ctx.get(), digest, &n);
    *hex = HexOf(digest, n);
    return true;
}
