// A save killed between its write and its rename: a child process saves a
// case and is stopped inside rename() (this program's own rename, which
// the atomic write calls), then killed with SIGKILL. The previous save
// must be whole and readable, and the next save must succeed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/case/case_store.h"
#include "tests/case/case_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

int g_stopAtRename = -1;  // a pipe to tell the parent, or -1

}  // namespace

// Interposes libc's rename for this program; waits to be killed when told.
extern "C" int rename(const char* from, const char* to) noexcept
{
    if (g_stopAtRename >= 0) {
        const char c = 'r';
        (void)!::write(g_stopAtRename, &c, 1);
        for (;;)
            ::pause();
    }
    return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

TEST(CaseKill, SaveKilledBeforeItsRenameLeavesThePreviousSave)
{
    TempDir dir;
    const std::string path = dir / "case.json";
    CASE_FILE before = SampleCase();
    std::string error;
    ASSERT_TRUE(SaveCaseFile(path, before, &error)) << error;
    const std::string previous = ReadAll(path);

    CASE_FILE after = before;
    after.bookmarks[0].note = "changed by the save that dies";
    after.audit.push_back(Audit("snapshot", "2026-01-02T03:10:00Z"));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        g_stopAtRename = fds[1];
        std::string e;
        SaveCaseFile(path, after, &e);
        ::_exit(3);  // the rename returned: not what is tested
    }
    ::close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the child never reached rename()";
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::close(fds[0]);

    // The new text was written and synced under a temporary name.
    int temps = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.str()))
        temps += e.path().filename().string().rfind("case.json.tmp-", 0) == 0;
    EXPECT_EQ(temps, 1);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_EQ(ReadAll(path), previous);
    CASE_FILE back;
    ASSERT_TRUE(LoadCaseFile(path, &back, &error)) << error;
    EXPECT_EQ(back.bookmarks[0].note, before.bookmarks[0].note);
    EXPECT_EQ(back.audit, before.audit);

    // The leftover does not stand in the way of the next save.
    ASSERT_TRUE(SaveCaseFile(path, after, &error)) << error;
    ASSERT_TRUE(LoadCaseFile(path, &back, &error)) << error;
    EXPECT_EQ(back.bookmarks[0].note, after.bookmarks[0].note);
    EXPECT_EQ(back.audit, after.audit);
}
