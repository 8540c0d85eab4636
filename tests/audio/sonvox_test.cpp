// sonvox on SDL's disk driver (real-time, writes what it plays to a file):
// buffers come out in order and complete, and the interval follows the
// done notices, resets and writes without an interval.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "libs/sonvox/sonvox.h"
#include "libs/sonvox/sonvox_device.h"
#include "tests/support/wait_for.h"

namespace {

// Fixture that points SDL's disk audio driver at a file of its own for each test, so Played()
// reads back only what that test's device wrote.
class SonvoxDisk : public ::testing::Test {
protected:
    // Both variables are set here, before any test body constructs or opens a CSonvox. An
    // overwrite flag of 1 replaces whatever an earlier test left in the environment.
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        // The file name carries the current test's name, so tests in the same run never read each
        // other's output.
        m_path = std::string(::testing::TempDir()) + "sonvox_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
        setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
    }
    // Reads the whole disk-driver file as raw bytes. A file that cannot be opened reads as an
    // empty vector.
    std::vector<uint8_t> Played() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string m_path;
};

// Wraps the caller's bytes in a header that claims the whole buffer as recorded, with flags 1. It
// calls the interval overload of WaveOutWrite only when an interval is given and returns the
// device's result unchanged; an empty vector gives a zero-length header.
int Write(CSonvox& s, std::vector<uint8_t>& bytes, const AUDIO_INTERVAL* interval = nullptr)
{
    WAVE_HEADER h{};
    h.data = bytes.data();
    h.bufferLength = static_cast<uint32_t>(bytes.size());
    h.bytesRecorded = h.bufferLength;
    h.flags = 1;
    return interval ? s.WaveOutWrite(&h, *interval) : s.WaveOutWrite(&h);
}

// Both words are pre-filled with 99, so a GetInterval that returned 1 without writing them would
// show up in the comparison.
std::pair<uint32_t, uint32_t> Interval(CSonvox& s)
{
    uint32_t pair[2] = {99, 99};
    EXPECT_EQ(s.GetInterval(pair), 1);
    return {pair[0], pair[1]};
}

TEST_F(SonvoxDisk, BuffersPlayInOrderAndComplete)
{
    // Each width gets a fresh CSonvox in an inner scope, so it is destroyed before Played() reads
    // the file.
    for (uint32_t bits : {16u, 8u}) {
        SCOPED_TRACE(bits);
        std::vector<uint8_t> expected;
        {
            CSonvox s;
            ASSERT_EQ(s.WaveOutOpen(8000, bits), 1);
            EXPECT_EQ(s.GetWaveFormatInfoPtr()->bitsPerSample, bits);
            // 8000 samples a second at bits/8 bytes each gives 16000 for 16-bit and 8000 for
            // 8-bit.
            EXPECT_EQ(s.GetWaveFormatInfoPtr()->avgBytesPerSec, 8000 * bits / 8);
            // Pausing first keeps every write queued, so the count of 12 below is exact before
            // playback starts.
            ASSERT_EQ(s.waveOutPause(), 1);
            // Lengths around the device period, odd ones included, and an
            // empty buffer; the caller's buffer is reused for every write.
            std::vector<uint8_t> buffer;
            for (uint32_t i = 0; i < 12; ++i) {
                // Lengths are 37 + 61·i, with 2 more on odd i at 16 bits. At 16 bits i=0 gives 37
                // and i=1 gives 100; at 8 bits i=1 gives 98; i=5 gives 0.
                buffer.resize(i == 5 ? 0 : 37 + i * 61 + (bits == 16 ? i % 2 : 0) * 2);
                for (size_t k = 0; k < buffer.size(); ++k)
                    buffer[k] = static_cast<uint8_t>(1 + (i * 31 + k * 7) % 250);
                expected.insert(expected.end(), buffer.begin(), buffer.end());
                ASSERT_EQ(Write(s, buffer), 1);
            }
            // The empty buffer counts as queued like the others.
            EXPECT_EQ(s.QueuedBuffers.load(), 12);
            ASSERT_EQ(s.waveOutRestart(), 1);
            ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 0; }));
            s.WaveOutClose();
        }
        const std::vector<uint8_t> played = Played();
        // Searching for the whole sequence, instead of comparing the whole file, allows bytes the
        // driver wrote before or after it.
        auto at = std::search(played.begin(), played.end(), expected.begin(), expected.end());
        EXPECT_NE(at, played.end()) << "played " << played.size() << " bytes";
    }
}

TEST_F(SonvoxDisk, IntervalFollowsDoneNotices)
{
    CSonvox s;
    ASSERT_EQ(s.WaveOutOpen(8000, 16), 1);
    EXPECT_EQ(Interval(s), std::make_pair(0u, 0u));
    s.waveOutPause();
    // At 8000 Hz and 16 bits, playback runs at 16000 bytes a second, so 320 bytes last 20 ms and
    // 16000 bytes last 1 s.
    std::vector<uint8_t> shortBuffer(320, 3);   // 20 ms
    std::vector<uint8_t> longBuffer(16000, 4);  // 1 s
    const AUDIO_INTERVAL first{5, 7}, second{6, 0};
    ASSERT_EQ(Write(s, shortBuffer, &first), 1);
    EXPECT_EQ(Interval(s), std::make_pair(5u, 7u));
    ASSERT_EQ(Write(s, longBuffer, &second), 1);
    // A second write does not replace the reported interval while the first buffer is still
    // queued.
    EXPECT_EQ(Interval(s), std::make_pair(5u, 7u));
    s.waveOutRestart();
    // One buffer left means the 20 ms buffer is done and the 1 s one is still playing; its done
    // notice moves the interval to the second pair.
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 1; }));
    EXPECT_EQ(Interval(s), std::make_pair(6u, 0u));
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 0; }));
    EXPECT_EQ(Interval(s), std::make_pair(6u, 0u));
}

TEST_F(SonvoxDisk, ResetReturnsEverythingAndLeavesLaterWritesAlone)
{
    CSonvox s;
    ASSERT_EQ(s.WaveOutOpen(8000, 16), 1);
    // 8000 bytes at 16000 bytes a second is 0.5 s, so all four are still queued when the reset
    // comes.
    std::vector<uint8_t> buffer(8000, 9);  // 0.5 s each
    for (uint32_t i = 1; i <= 4; ++i) {
        const AUDIO_INTERVAL pair{i, 0};
        ASSERT_EQ(Write(s, buffer, &pair), 1);
    }
    // Lets playback start on the first buffer before the reset.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(s.waveOutReset(), 1);
    EXPECT_EQ(s.QueuedBuffers.load(), 0);  // before the worker takes them back
    EXPECT_EQ(Interval(s), std::make_pair(0u, 0u));
    // Writes right after the reset: the reset buffers' done notices that
    // follow must not consume their intervals.
    s.waveOutPause();
    const AUDIO_INTERVAL next{9, 9}, later{10, 10};
    ASSERT_EQ(Write(s, buffer, &next), 1);
    ASSERT_EQ(Write(s, buffer, &later), 1);
    // The count reaching 2 and staying there for another 20 ms while paused shows that the late
    // done notices of the reset buffers were not counted against the new writes.
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.QueuedBuffers.load(), 2);
    // The first new pair is reported, not an advance to the later one.
    EXPECT_EQ(Interval(s), std::make_pair(9u, 9u));
    s.WaveOutClose();
    // Close empties the queue and clears the interval to (0, 0).
    EXPECT_EQ(s.QueuedBuffers.load(), 0);
    EXPECT_EQ(Interval(s), std::make_pair(0u, 0u));
}

TEST_F(SonvoxDisk, WriteWithoutIntervalStopsTheQueue)
{
    CSonvox s;
    ASSERT_EQ(s.WaveOutOpen(8000, 16), 1);
    s.waveOutPause();
    std::vector<uint8_t> buffer(320, 1);
    const AUDIO_INTERVAL a{1, 1}, b{2, 2};
    Write(s, buffer, &a);
    Write(s, buffer, &b);
    // The third write carries no interval.
    Write(s, buffer);
    s.waveOutRestart();
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 0; }));
    // After every buffer completes, the interval is still the first pair, not the second.
    EXPECT_EQ(Interval(s), std::make_pair(1u, 1u));
}

TEST_F(SonvoxDisk, RefusalsAndCheckPoint)
{
    CSonvox never;
    // None of these calls opens the device: close returns at once, and write, pause and reset all
    // return 0.
    never.WaveOutClose();  // nothing open: returns at once
    std::vector<uint8_t> buffer(640, 2);
    EXPECT_EQ(Write(never, buffer), 0);
    EXPECT_EQ(never.waveOutPause(), 0);
    EXPECT_EQ(never.waveOutReset(), 0);

    CSonvox bad;
    // A 12-bit sample width is refused, and later writes to the unopened device fail too.
    EXPECT_EQ(bad.WaveOutOpen(8000, 12), 0);
    EXPECT_EQ(Write(bad, buffer), 0);
    bad.WaveOutClose();

    CSonvox s;
    ASSERT_EQ(s.WaveOutOpen(8000, 16), 1);
    s.waveOutPause();
    // At position 0, CheckPoint returns 1 on repeated calls.
    EXPECT_EQ(s.CheckPoint(), 1);  // position 0
    EXPECT_EQ(s.CheckPoint(), 1);
    WAVE_HEADER h{};
    h.data = buffer.data();
    h.bufferLength = 10;
    h.bytesRecorded = 11;  // more than the buffer holds
    // A recorded length larger than the buffer length is refused and nothing is queued.
    EXPECT_EQ(s.WaveOutWrite(&h), 0);
    EXPECT_EQ(s.QueuedBuffers.load(), 0);

    // 640 bytes are 40 ms at 16000 bytes a second, so the device position is nonzero by the time
    // it is paused again.
    Write(s, buffer);
    s.waveOutRestart();
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 0; }));
    s.waveOutPause();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(s.CheckPoint(), 1);
    // After a pause at a nonzero position, the first call returns 1 and the next returns 0.
    EXPECT_EQ(s.CheckPoint(), 0);  // paused at a nonzero position
}

}  // namespace

// SonvoxScaleSamples scales in place around silence: 0 for 16-bit and 128 for 8-bit. At 50%,
// 16-bit 1000→500, −1000→−500, 32767→16383, −32768→−16384. 8-bit 228→178 and 28→78, 255 (127 above
// silence)→191 (63 above), and 0 (128 below)→64.
TEST(SonvoxVolume, ScalesSamplesAroundSilence)
{
    const struct {
        int bits, percent;
        std::vector<uint8_t> in, out;
    } cases[] = {
        // 16-bit little-endian: 1000, -1000, 32767, -32768.
        {16, 100, {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}, {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}},
        {16, 50, {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}, {0xF4, 0x01, 0x0C, 0xFE, 0xFF, 0x3F, 0x00, 0xC0}},
        {16, 0, {0xE8, 0x03, 0x18, 0xFC, 0xFF, 0x7F, 0x00, 0x80}, {0, 0, 0, 0, 0, 0, 0, 0}},
        // 8-bit unsigned around 128.
        {8, 50, {128, 228, 28, 255, 0}, {128, 178, 78, 191, 64}},
        {8, 0, {128, 228, 28, 255, 0}, {128, 128, 128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits at " << c.percent << "%");
        std::vector<uint8_t> samples = c.in;
        // The buffer is modified in place, so a copy of the input is passed.
        SonvoxScaleSamples(samples.data(), uint32_t(samples.size()), c.bits, c.percent);
        EXPECT_EQ(samples, c.out);
    }
}

TEST_F(SonvoxDisk, VolumeScalesWhatIsPlayedNotWhatIsWritten)
{
    CSonvox s;
    EXPECT_EQ(s.Volume(), 100);
    // A volume above 100 is ignored and the previous value of 100 stays.
    s.SetVolume(150);
    EXPECT_EQ(s.Volume(), 100);
    s.SetVolume(50);
    ASSERT_EQ(s.WaveOutOpen(8000, 16), 1);
    std::vector<uint8_t> buffer;
    // 800 samples of 0x0FA0 (4000) are 1600 bytes, 0.1 s at 16000 bytes a second.
    for (int i = 0; i < 800; ++i) {  // 0.1 s of 4000
        buffer.push_back(0xA0);
        buffer.push_back(0x0F);
    }
    const std::vector<uint8_t> written = buffer;
    ASSERT_EQ(Write(s, buffer), 1);
    ASSERT_TRUE(WaitFor([&] { return s.QueuedBuffers.load() == 0; }));
    s.WaveOutClose();
    // The caller's buffer is left unscaled; only the bytes sent to the device are halved.
    EXPECT_EQ(buffer, written);
    const std::vector<uint8_t> played = Played();
    // 0x07D0 is 2000, half of 4000. Four such samples in a row must appear, and no two unscaled
    // samples may appear.
    const std::vector<uint8_t> half = {0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07};
    EXPECT_NE(std::search(played.begin(), played.end(), half.begin(), half.end()), played.end());
    const std::vector<uint8_t> full = {0xA0, 0x0F, 0xA0, 0x0F};
    EXPECT_EQ(std::search(played.begin(), played.end(), full.begin(), full.end()), played.end());
}
