// File identities, the cache folder and whole-or-nothing writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cache/atomic_file.h"
#include "app/cache/cache_folder.h"
#include "app/cache/file_identity.h"

namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own folder under the system temp directory, named by process id
// and test name, so that concurrent runs and separate tests never share files; TearDown deletes
// it.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("qv_cache_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is cleared before it is made, so a folder left by a run that died before
        // TearDown cannot leak files into this test.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The ofstream is a temporary that is closed at the end of the statement, so the bytes are
    // flushed to disk before the returned path is read.
    std::string Write(const std::string& name, const std::string& data)
    {
        std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }

    fs::path m_dir;
};

TEST_F(CacheTest, IdentityChangesWithEveryEdgeByteAndSurvivesText)
{
    // 3 MiB: a byte in the head or the tail changes the identity even when
    // size and time are put back; a byte in the middle is the size/time's job.
    std::string data(3 << 20, 'x');
    std::string path = Write("clip.exp", data);
    FILE_IDENTITY before, after, parsed;
    std::string error;
    ASSERT_TRUE(ReadFileIdentity(path, &before, &error)) << error;
    EXPECT_EQ(before.size, data.size());
    // The edge hash is kept as hex text: a 32-byte SHA-256 gives 64 hex digits.
    EXPECT_EQ(before.edgeSha256.size(), 64u);
    // The identity must survive conversion to text and back; SameFile treats the parsed copy as
    // the same file.
    ASSERT_TRUE(ParseFileIdentity(FileIdentityText(before), &parsed));
    EXPECT_TRUE(SameFile(before, parsed));

    // The original access and modification times are kept so each rewrite can restore them, which
    // leaves only the changed byte to tell the two files apart.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Offset 0 is the first byte and size-1 is the last; each rewrite keeps the file's size, so
    // the size cannot reveal the change either.
    for (size_t offset : {size_t{0}, data.size() - 1}) {
        std::string changed = data;
        changed[offset] = 'y';
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        // utimensat with flags 0 sets both timestamps back to the saved values; the mtimeNs check
        // below confirms that the time really matched.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_TRUE(ReadFileIdentity(path, &after, &error)) << error;
        EXPECT_EQ(after.mtimeNs, before.mtimeNs);
        EXPECT_FALSE(SameFile(before, after)) << "byte at " << offset;
    }
}

TEST_F(CacheTest, IdentityOfSmallEmptyAndMissingFiles)
{
    FILE_IDENTITY a, b;
    std::string error;
    ASSERT_TRUE(ReadFileIdentity(Write("empty", ""), &a, &error)) << error;
    ASSERT_TRUE(ReadFileIdentity(Write("small", "abc"), &b, &error)) << error;
    // An empty file and a three-byte file must hash differently, even though both fit entirely
    // inside the head and tail regions.
    EXPECT_NE(a.edgeSha256, b.edgeSha256);
    // A missing path fails with an error that contains the path (its name holds "missing"), and a
    // directory path is refused as well.
    EXPECT_FALSE(ReadFileIdentity((m_dir / "missing").string(), &a, &error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(ReadFileIdentity(m_dir.string(), &a, &error));
    // Refused texts: empty, too few fields, and a fifth field that is not 64 hex digits ("zz",
    // "abc").
    for (const char* bad : {"", "1 2 3", "1 2 3 4 zz", "1 2 3 4 abc"})
        EXPECT_FALSE(ParseFileIdentity(bad, &a)) << bad;
}

TEST_F(CacheTest, CacheFolderIsMadeUnderTheChosenBase)
{
    // The base comes from an environment variable that is set only around the call and then
    // removed, so other tests see the default. CacheFolder joins the subpath onto the base and
    // creates the folder.
    std::string base = (m_dir / "cache").string();
    ::setenv("QUORVEX_CACHE_DIR", base.c_str(), 1);
    std::string error;
    std::string folder = CacheFolder("sets/v1", &error);
    ::unsetenv("QUORVEX_CACHE_DIR");
    EXPECT_EQ(folder, base + "/sets/v1") << error;
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(CacheTest, AtomicWriteReplacesWholeOrLeavesTheOldFile)
{
    std::string path = Write("case.json", "old");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "new contents", &error)) << error;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "new contents");

    // A folder that cannot take the file: an error, nothing left behind.
    EXPECT_FALSE(WriteFileAtomically((m_dir / "no" / "such" / "file").string(), "x", &error));
    // The failed write must leave nothing behind: the test folder still holds only case.json and
    // no temporary file.
    EXPECT_FALSE(error.empty());
    // Only regular files are counted, and the missing "no" folder is never created, so exactly one
    // file is expected.
    int files = 0;
    for (auto& entry : fs::directory_iterator(m_dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
