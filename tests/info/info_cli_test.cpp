// quorvex-cli and the information panel: info's recording times in the local
// zone, in UTC and in either date order, and play's status line on a
// terminal for export and AVI clips.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/clipfiles/small_clips.h"
#include "tests/support/cli_run.h"
#include "tools/clipwriter/avi_clip.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

// The last second before Berlin's clocks jump from 02:00 to 03:00; a clip starting here ends one
// second later, on the other side of the change.
constexpr uint32_t kBeforeBerlinDst = 1711846799;  // 2024-03-31 00:59:59 UTC

// One export clip and one AVI clip with the same start time, camera, mode and frame count, in temp
// files, so each test checks both formats against one expected text.
struct TwoClips {
    TempPath exp{".exp"}, avi{".avi"};
    TwoClips(uint32_t startTime, uint32_t camera, uint32_t mode, int ipCamera, int frames = 30)
    {
        CLIP_OPTIONS e;
        e.file.model = "QM2070";
        e.width = 352, e.height = 288, e.frames = frames, e.gop = 10;
        e.startTime = startTime, e.camera = camera, e.mode = mode;
        // A nonzero IP camera adds the "IPCH" info tag and the number to the export clip; the AVI
        // clip marks it with ext1 and the number, or -1 when there is none.
        if (ipCamera)
            e.file.infoTag = "IPCH", e.file.ipCamera = uint32_t(ipCamera);
        CLIP_RESULT er;
        EXPECT_TRUE(MakeExportClip(exp.str(), e, &er)) << er.error;
        AVI_CLIP_OPTIONS a;
        a.variant = 3, a.frames = frames, a.gop = 10, a.startTime = startTime;
        a.camera = uint8_t(camera), a.mode = uint8_t(mode);
        a.ext1 = ipCamera != 0, a.ipCamera = ipCamera ? ipCamera : -1;
        AVI_CLIP_RESULT ar;
        EXPECT_TRUE(MakeAviClip(avi.str(), a, &ar)) << ar.error;
    }
};

// Finds the first line beginning with start that follows a newline, so the output's very first
// line never matches; with no later newline the substring runs to the end, and with no match it
// gives "<missing>".
std::string Line(const std::string& out, const std::string& start)
{
    const size_t p = out.find("\n" + start);
    return p == std::string::npos ? "<missing>" : out.substr(p + 1, out.find('\n', p + 1) - p - 1);
}

// Runs command with its stdout and stderr on a pseudo-terminal; returns
// everything written there.
std::string RunOnTerminal(const std::string& command)
{
    int master = -1;
    // forkpty makes the child's standard streams a pseudo-terminal, so the program sees a
    // terminal, as play needs for its status line.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails; _exit leaves the forked copy without running the test
        // process's exit handlers.
        _exit(127);
    }
    std::string out;
    // A failed fork returns empty output, and the callers' searches then fail.
    if (pid < 0)
        return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0)  // EIO once the child is gone
        out.append(buf, size_t(n));
    close(master);
    int status = 0;
    // Reaps the child once the terminal has reached its end; the exit status is not checked.
    waitpid(pid, &status, 0);
    return out;
}

}  // namespace

TEST(InfoCli, RecordingTimesInLocalTimeUtcAndEitherOrder)
{
    // Berlin local time: the abbreviation turns from CET to CEST within the clip's single second,
    // and the first two cases differ only in date order.
    TwoClips clips(kBeforeBerlinDst, 0, 1, 0);
    for (const TempPath* clip : {&clips.exp, &clips.avi}) {
        const std::string path = clip->str();
        const struct {
            const char* args;
            const char* line;
        } cases[] = {
            {"", "recorded        31/03/2024 01:59:59 CET .. 31/03/2024 03:00:00 CEST"},
            {" --date-order mdy", "recorded        03/31/2024 01:59:59 CET .. 03/31/2024 03:00:00 CEST"},
            {" --utc --date-order dmy", "recorded        31/03/2024 00:59:59 UTC .. 31/03/2024 01:00:00 UTC"},
        };
        for (const auto& c : cases) {
            // The zone reaches the program only through the TZ given in its environment.
            const CliRun r = RunCli("info " + path + c.args, "TZ=Europe/Berlin");
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(Line(r.out, "recorded"), c.line) << path << c.args;
        }
        // Under a third zone the JSON still holds the raw seconds, 1711846799 and one more, and
        // ISO texts in UTC, so no field depends on TZ.
        const CliRun j = RunCli("info --json " + path, "TZ=America/New_York");
        EXPECT_EQ(JsonField(j.out, "first_time"), "1711846799");
        EXPECT_EQ(JsonField(j.out, "last_time"), "1711846800");
        EXPECT_EQ(JsonField(j.out, "first_time_utc"), "\"2024-03-31T00:59:59Z\"");
        EXPECT_EQ(JsonField(j.out, "last_time_utc"), "\"2024-03-31T01:00:00Z\"");
        // An order other than dmy or mdy, or the option without a value, ends with exit code 2.
        EXPECT_EQ(RunCli("info " + path + " --date-order ymd").code, 2);
        EXPECT_EQ(RunCli("info " + path + " --date-order").code, 2);
    }
}

TEST(InfoCli, PlayShowsTimeCameraAndModeOnItsStatusLine)
{
    // 1767323045 is 04:04:05 on 2 January 2026 in Berlin. Export clips name
    // IP cameras 1 and 2 only.
    const struct {
        int ipCamera;
        const char* camera;
    } cases[] = {{0, "camera 5"}, {2, "camera IP 2"}};
    for (const auto& c : cases) {
        // Camera byte 4 is shown as "camera 5", IP camera 2 as "camera IP 2", and mode 2 reads
        // "Alarm" in both formats.
        TwoClips clips(1767323045, 4, 2, c.ipCamera, 8);
        for (const TempPath* clip : {&clips.exp, &clips.avi}) {
            // The dummy SDL audio driver and --no-audio keep play from needing a sound device;
            // month-first order gives 01/02/2026.
            const std::string out = RunOnTerminal("TZ=Europe/Berlin SDL_AUDIODRIVER=dummy " +
                                                  std::string(QUORVEX_CLI) + " play --no-audio --date-order mdy " +
                                                  clip->str());
            EXPECT_NE(out.find("01/02/2026 04:04:05  " + std::string(c.camera) + "  Alarm"), std::string::npos)
                << clip->str() << "\n" << out;
            // Eight frames, the count given to TwoClips, must all be reported as shown.
            EXPECT_NE(out.find("8 frames shown"), std::string::npos) << out;
        }
    }
}
