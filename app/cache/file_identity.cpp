#include "app/cache/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>

namespace {

constexpr uint64_t kEdge = 1 << 20;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads length bytes at offset into block; false on a read error or a
// file that shrank meanwhile.
bool ReadAt(int fd, uint64_t offset, uint64_t length, std::vector<unsigned char>* block)
{
    block->resize(length);
    uint64_t done = 0;
    while (done < length) {
        ssize_t got = ::pread(fd, block->data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<uint64_t>(got);
    }
    return true;
}

}  // namespace

bool ReadFileIdentity(const std::string& path, FILE_IDENTITY* out, std::string* error)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = path + ": not a file";
        return false;
    }
    FILE_IDENTITY id;
    id.size = static_cast<uint64_t>(st.st_size);
    id.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.device = static_cast<uint64_t>(st.st_dev);

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> sha(EVP_MD_CTX_new());
    if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
        *error = "no digest";
        return false;
    }
    // The first MiB, then the last one (they overlap in a small file: the
    // tail starts where the head ends).
    std::vector<unsigned char> block;
    uint64_t head = id.size < kEdge ? id.size : kEdge;
    uint64_t tailStart = id.size > 2 * kEdge ? id.size - kEdge : head;
    if (!ReadAt(fd.get(), 0, head, &block)) {
        *error = path + ": read error";
        return false;
    }
    EVP_DigestUpdate(sha.get(), block.data(), block.size());
    if (!ReadAt(fd.get(), tailStart, id.size - tailStart, &block)) {
        *error = path + ": read error";
        return false;
    }
    EVP_DigestUpdate(sha.get(), block.data(), block.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &length);
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned i = 0; i < length; ++i) {
        id.edgeSha256 += kDigits[digest[i] >> 4];
        id.edgeSha256 += kDigits[digest[i] & 15];
    }
    *out = std::move(id);
    return true;
}

bool SameFile(const FILE_IDENTITY& a, const FILE_IDENTITY& b)
{
    return a.size == b.size && a.mtimeNs == b.mtimeNs && a.inode == b.inode && a.edgeSha256 == b.edgeSha256;
}

std::string FileIdentityText(const FILE_IDENTITY& id)
{
    char text[160];
    std::snprintf(text, sizeof text, "%" PRIu64 " %" PRId64 " %" PRIu64 " %" PRIu64 " ", id.size, id.mtimeNs,
                  id.inode, id.device);
    return text + id.edgeSha256;
}

bool ParseFileIdentity(const std::string& text, FILE_IDENTITY* out)
{
    FILE_IDENTITY id;
    char hash[65] = {};
    if (std::sscanf(text.c_str(), "%" SCNu64 " %" SCNd64 " %" SCNu64 " %" SCNu64 " %64[0-9a-f]", &id.size,
                    &id.mtimeNs, &id.inode, &id.device, hash) != 5 ||
        std::strlen(hash) != 64)
        return false;
    id.edgeSha256 = hash;
    *out = std::move(id);
    return true;
}
