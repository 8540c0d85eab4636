// quorvex-cli set agrees with the model; verify --manifest resumes.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/set/clip_set_model.h"
#include "app/set/set_verifier.h"
#include "tests/set/set_fixture.h"
#include "tests/support/cli_run.h"

namespace {

// Each line comes without its newline; a last line with no newline is still returned, and a
// missing file gives an empty list.
std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The model is loaded and verified in-process first, and the CLI's JSON must then match it camera
// by camera and clip by clip.
TEST(SetCli, JsonAgreesWithTheModel)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    CClipSet set;
    set.Load({ev.root}, true);
    CSetVerifier verifier(set);
    verifier.Start();
    verifier.Wait();

    // The environment string points the CLI at the fixture's cache folder, the same one the
    // in-process verifier used.
    const CliRun run = RunCli("set -r --json " + ev.root, "QUORVEX_CACHE_DIR=" + ev.cache);
    EXPECT_EQ(run.code, 2) << run.err;  // a damaged clip and a file that is no clip
    const auto j = ParseCliJson(run.out);
    ASSERT_TRUE(j.contains("cameras")) << run.out;
    const auto clips = set.Clips();
    const auto lanes = set.Lanes();
    ASSERT_EQ(j["cameras"].size(), lanes.size());
    for (size_t l = 0; l < lanes.size(); ++l) {
        const auto& cam = j["cameras"][l];
        EXPECT_EQ(cam["camera"], lanes[l].name);
        ASSERT_EQ(cam["clips"].size(), lanes[l].clips.size());
        for (size_t k = 0; k < lanes[l].clips.size(); ++k)
            EXPECT_EQ(cam["clips"][k], clips[lanes[l].clips[k]].fileName);
        auto same = [&](const char* key, const std::vector<TIME_RANGE>& ranges) {
            ASSERT_EQ(cam[key].size(), ranges.size()) << key;
            for (size_t r = 0; r < ranges.size(); ++r) {
                EXPECT_EQ(cam[key][r]["start_ms"], ranges[r].startMs) << key;
                EXPECT_EQ(cam[key][r]["end_ms"], ranges[r].endMs) << key;
            }
        };
        same("covered", lanes[l].covered);
        same("gaps", lanes[l].gaps);
        // Only each overlap's time range is compared against the JSON.
        std::vector<TIME_RANGE> overlaps;
        for (const SET_OVERLAP& o : lanes[l].overlaps)
            overlaps.push_back(o.range);
        same("overlaps", overlaps);
    }
    ASSERT_EQ(j["clips"].size(), clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(j["clips"][i]["file"], clips[i].fileName);
        EXPECT_EQ(j["clips"][i]["state"], IntegrityKey(clips[i].check.state)) << clips[i].fileName;
        EXPECT_EQ(j["clips"][i]["integrity"], IntegrityText(clips[i]));
    }
    // Camera 0 holds c.exp with its broken frame, and camera 2 holds the cut g.exp.
    EXPECT_EQ(j["cameras"][0]["integrity"]["frames_failed"], 1);
    EXPECT_EQ(j["cameras"][2]["integrity"]["damaged"], 1);
    ASSERT_EQ(j["not_clips"].size(), 1u);
}

TEST(SetCli, ManifestLinesAreWrittenOnceAndARerunResumes)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    TempDir out;
    // The manifest is written outside the evidence, which the fixture makes read-only.
    const std::string manifest = out / "m.jsonl";
    const CliRun first = RunCli("verify -r --manifest " + manifest + " " + ev.root);
    EXPECT_EQ(first.code, 2);
    const auto lines = Lines(manifest);
    ASSERT_EQ(lines.size(), 8u);  // seven clips and the file that is not one
    for (const std::string& line : lines) {
        const auto j = ParseCliJson(line);
        EXPECT_TRUE(j.contains("edge_sha256") && j.contains("verify") && j.contains("code")) << line;
    }

    // A rerun skips every clip and keeps the codes.
    const CliRun again = RunCli("verify -r --manifest " + manifest + " " + ev.root);
    EXPECT_EQ(again.code, 2);
    // The rerun must leave the file exactly as it was, line for line.
    EXPECT_EQ(Lines(manifest), lines);
    EXPECT_NE(again.err.find("skipped"), std::string::npos);

    // A run that stopped inside its last line: the rerun checks that clip again.
    std::string text;
    // All lines but the last are written back whole; the last keeps half its characters and no
    // newline, as after a stop in the middle of a write.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        text += lines[i] + "\n";
    text += lines.back().substr(0, lines.back().size() / 2);
    std::ofstream(manifest, std::ios::binary | std::ios::trunc) << text;
    const CliRun resumed = RunCli("verify -r --manifest " + manifest + " " + ev.root);
    EXPECT_EQ(resumed.code, 2);
    auto after = Lines(manifest);
    // The file now holds the seven intact lines, the cut one and a new full last line, and that
    // newest line must equal the original last line.
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(after.back(), lines.back());
}

}  // namespace
