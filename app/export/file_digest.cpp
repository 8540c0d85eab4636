// File digests over OpenSSL's EVP interface.
#include "app/export/file_digest.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace {

// Two lowercase hex digits per byte, high nibble first.
std::string Hex(const unsigned char* data, unsigned length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < length; ++i) {
        s += kDigits[data[i] >> 4];
        s += kDigits[data[i] & 15];
    }
    return s;
}

// Deleters, so the context and the file are released on every return path.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool DigestFile(const std::string& path, FILE_DIGESTS* out, std::string* error, const std::atomic<bool>* cancel)
{
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = path + ": cannot open";
        return false;
    }
    // Both digests are fed in the same pass, so the file is read only once.
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> sha(EVP_MD_CTX_new()), md5(EVP_MD_CTX_new());
    if (!sha || !md5 || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1) {
        *error = "no digest";
        return false;
    }
    // The file is read in blocks of 1 MiB.
    std::vector<unsigned char> block(1 << 20);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        // Cancel is checked once per block that is read, before that block is digested.
        if (cancel && cancel->load()) {
            *error = "cancelled";
            return false;
        }
        EVP_DigestUpdate(sha.get(), block.data(), got);
        EVP_DigestUpdate(md5.get(), block.data(), got);
    }
    // fread returns 0 both at the end of the file and on an error, and ferror tells the two apart.
    // An empty file yields the digests of empty input.
    if (std::ferror(file.get())) {
        *error = path + ": read error";
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // length is reused: 32 bytes for SHA-256, then 16 for MD5.
    EVP_DigestFinal_ex(sha.get(), digest, &length);
    out->sha256 = Hex(digest, length);
    EVP_DigestFinal_ex(md5.get(), digest, &length);
    out->md5 = Hex(digest, length);
    return true;
}
