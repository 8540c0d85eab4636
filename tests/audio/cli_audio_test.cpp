// quorvex-cli audio on clips of every model: the sound comes out as a WAV
// file at the player's output format; clips without audio say so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/clipfiles/small_clips.h"
#include "tools/clipwriter/clip_maker.h"

namespace {

int Cli(const std::string& args)
{
    const int status = std::system((std::string(QUORVEX_CLI) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliAudio, WritesTheSoundOfEveryAudioClip)
{
    struct Case {
        const char* model;
        bool named;
        int code;
    };
    const Case cases[] = {{"KVRT900", false, 1}, {"VM3300", false, 0},  {"VM3308R", false, 0},
                          {"VM3308R", true, 0},  {"QM2070", true, 0},   {"QM2080", false, 0},
                          {"QM2010", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << (c.named ? " named" : ""));
        TempPath clip, wav(".wav");
        CLIP_OPTIONS options;
        options.file.model = c.model;
        options.width = 176;
        options.height = 120;
        options.frames = 50;
        options.named = c.named;
        CLIP_RESULT result;
        ASSERT_TRUE(MakeExportClip(clip.str(), options, &result));
        ASSERT_EQ(Cli("audio " + clip.str() + " --out " + wav.str()), c.code);
        if (c.code != 0)
            continue;
        const std::vector<uint8_t> bytes = ReadRawFile(wav.str());
        ASSERT_GT(bytes.size(), 44u + 1000);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
        EXPECT_EQ(bytes[22] | bytes[23] << 8, 1);                   // mono
        EXPECT_EQ(bytes[24] | bytes[25] << 8, 8000);                // Hz
        EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);                  // bits
        const uint32_t data = bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t(bytes[43]) << 24;
        EXPECT_EQ(data, bytes.size() - 44);
        double energy = 0;
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
            const int16_t s = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
            energy += double(s) * s;
        }
        EXPECT_GT(std::sqrt(energy / ((bytes.size() - 44) / 2)), 500.0);  // sound, not silence
    }
    EXPECT_EQ(Cli("audio"), 2);
    EXPECT_EQ(Cli("audio /nonexistent.exp --out /tmp/x.wav"), 2);
}

}  // namespace
