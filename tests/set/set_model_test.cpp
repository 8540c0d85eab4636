// The clip-set model on a set made by the clip writer: the list, the
// per-camera ranges, the integrity states, the cache and the verifier.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "app/set/clip_set_model.h"
#include "app/set/set_verifier.h"
#include "tests/set/set_fixture.h"

namespace {

// The map is keyed by file name; looking up a name that is not in the set yields a default
// SET_CLIP through operator[].
std::map<std::string, SET_CLIP> ByName(const CClipSet& set)
{
    std::map<std::string, SET_CLIP> m;
    for (const SET_CLIP& c : set.Clips())
        m[c.fileName] = c;
    return m;
}

// Every clip must be counted as done; fromCache, when given, receives how many results came from
// the cache.
void VerifyAll(CClipSet& set, size_t* fromCache = nullptr)
{
    CSetVerifier verifier(set);
    verifier.Start(2);
    verifier.Wait();
    EXPECT_EQ(verifier.Done(), set.Size());
    if (fromCache)
        *fromCache = verifier.FromCache();
}

TEST(SetModel, ListsCamerasRangesAndStatesWithoutWritingIntoTheEvidence)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    // FolderState records file names with their modification times in nanoseconds; it is compared
    // again at the end to show that loading and verifying changed nothing in the evidence.
    const auto before = FolderState(ev.root);
    CClipSet set;
    set.Load({ev.root}, true);

    // Sorted by camera, then time; the junk .exp is no clip, .txt is not listed.
    std::vector<std::string> order;
    for (const SET_CLIP& c : set.Clips())
        order.push_back(c.cameraName + ":" + c.fileName);
    EXPECT_EQ(order, (std::vector<std::string>{"1:a.exp", "1:b.exp", "1:c.exp", "2:d.exp", "2:e.exp", "3:f.avi",
                                               "3:g.exp"}));
    ASSERT_EQ(set.NotClips().size(), 1u);
    EXPECT_EQ(std::filesystem::path(set.NotClips()[0].path).filename(), "notes.exp");
    // The fixture's cache folder is new, so nothing is known right after Load.
    for (const SET_CLIP& c : set.Clips())
        EXPECT_EQ(c.check.state, ClipIntegrity::NotChecked) << c.fileName;

    auto clips = ByName(set);
    EXPECT_EQ(clips["a.exp"].frames, 10);
    EXPECT_EQ(clips["a.exp"].firstTime, kSetStart);
    EXPECT_EQ(clips["a.exp"].width, 176u);
    EXPECT_TRUE(clips["a.exp"].sound);
    EXPECT_EQ(clips["d.exp"].frames, 20);
    EXPECT_TRUE(clips["f.avi"].avi);
    EXPECT_EQ(clips["f.avi"].frames, 10);
    EXPECT_EQ(clips["f.avi"].width, 176u);
    EXPECT_EQ(clips["f.avi"].startMs, int64_t(kSetStart + 10) * 1000);
    // Ten frames at 5 fps make 2000 ms.
    EXPECT_EQ(clips["f.avi"].durationMs, 2000);

    const auto lanes = set.Lanes();
    ASSERT_EQ(lanes.size(), 3u);
    // Camera 1: a and b join, c after a gap.
    ASSERT_EQ(lanes[0].covered.size(), 2u);
    ASSERT_EQ(lanes[0].gaps.size(), 1u);
    // b runs from +2 s to +4 s and c starts at +30 s, so the gap is 26 s.
    EXPECT_EQ(lanes[0].gaps[0].startMs, clips["b.exp"].EndMs());
    EXPECT_EQ(lanes[0].gaps[0].endMs, clips["c.exp"].startMs);
    EXPECT_TRUE(lanes[0].overlaps.empty());
    // Camera 2: e starts two seconds into d's four.
    ASSERT_EQ(lanes[1].overlaps.size(), 1u);
    EXPECT_EQ(lanes[1].overlaps[0].range.startMs, int64_t(kSetStart + 2) * 1000);
    // d runs from 0 to 4 s and e from 2 to 4 s, so both ends equal +4 s.
    EXPECT_EQ(lanes[1].overlaps[0].range.endMs, std::min(clips["d.exp"].EndMs(), clips["e.exp"].EndMs()));
    EXPECT_EQ(lanes[1].covered.size(), 1u);
    EXPECT_TRUE(lanes[1].gaps.empty());

    VerifyAll(set);
    // The verifier updates the set, so the clips are read again.
    clips = ByName(set);
    EXPECT_EQ(IntegrityText(clips["a.exp"]), "intact");
    EXPECT_EQ(IntegrityText(clips["c.exp"]), "1 frame failed");
    // Frame 2 is the one WriteSetClip broke for c.exp.
    EXPECT_EQ(clips["c.exp"].check.failedFrames, std::vector<uint32_t>{2});
    EXPECT_EQ(IntegrityText(clips["g.exp"]), "damaged");
    EXPECT_FALSE(clips["g.exp"].check.error.empty());
    EXPECT_EQ(IntegrityText(clips["f.avi"]), "intact");
    EXPECT_EQ(FolderState(ev.root), before);
}

TEST(SetModel, CachedResultsAreShownAtOnceAndAChangedClipIsCheckedAgain)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    {
        // The first set lives in its own scope, so its results reach the next Load only through
        // the cache; fromCache starts at 99 to show that it gets written.
        CClipSet first;
        first.Load({ev.root}, true);
        size_t fromCache = 99;
        VerifyAll(first, &fromCache);
        EXPECT_EQ(fromCache, 0u);
    }
    CClipSet again;
    again.Load({ev.root}, true);
    for (const SET_CLIP& c : again.Clips())
        EXPECT_TRUE(c.fromCache && c.check.state != ClipIntegrity::NotChecked) << c.fileName;
    size_t fromCache = 0;
    VerifyAll(again, &fromCache);
    EXPECT_EQ(fromCache, again.Size());

    // b changes inside its first MiB with its size and time kept: the stat
    // agrees, so the cached "intact" shows first, and the hash catches it.
    const std::string b = ev.root + "/cam1/b.exp";
    struct stat st {};
    ASSERT_EQ(::stat(b.c_str(), &st), 0);
    ev.SetReadOnly(false);
    // b is rewritten with the same start and frame count but with frame 4 broken; utimensat then
    // puts back b's old access and modification times.
    ASSERT_TRUE(WriteSetClip(b, "QM2070", 0, kSetStart + 2, 10, 4));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
    ev.SetReadOnly(true);

    CClipSet changed;
    changed.Load({ev.root}, true);
    EXPECT_EQ(ByName(changed)["b.exp"].check.state, ClipIntegrity::Intact);
    VerifyAll(changed, &fromCache);
    // Every clip except b comes from the cache.
    EXPECT_EQ(fromCache, changed.Size() - 1);
    const SET_CLIP rechecked = ByName(changed)["b.exp"];
    EXPECT_EQ(IntegrityText(rechecked), "1 frame failed");
    EXPECT_TRUE(rechecked.changed);
    EXPECT_FALSE(ByName(changed)["a.exp"].changed);
}

TEST(SetModel, CancelLeavesNoClipCheckingAndAFreshStartFinishes)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    CClipSet set;
    set.Load({ev.root}, true);
    CSetVerifier verifier(set);
    // Cancel right after Start must leave no clip marked Checking, and the same verifier can then
    // be started again.
    verifier.Start(1);
    verifier.Cancel();
    for (const SET_CLIP& c : set.Clips())
        EXPECT_NE(c.check.state, ClipIntegrity::Checking) << c.fileName;
    verifier.Start(3);
    verifier.Wait();
    for (const SET_CLIP& c : set.Clips())
        EXPECT_NE(c.check.state, ClipIntegrity::NotChecked) << c.fileName;

    // A view that polls gets the clips changed since it last looked, and
    // only those, with their state now; a new Load is another list.
    std::vector<std::pair<size_t, SET_CLIP>> changed;
    // Asking from the current generation returns nothing; seen marks this point for the next poll.
    const uint64_t seen = set.ChangedSince(set.Generation(), &changed);
    EXPECT_TRUE(changed.empty());
    // Index 1 is b.exp and index 3 is d.exp in the sorted list; changed comes back in index order.
    set.SetChecking(1, 40);
    CLIP_CHECK damaged;
    damaged.state = ClipIntegrity::Damaged;
    set.SetCheck(3, damaged, true, false);
    const uint64_t list = set.ListGeneration();
    EXPECT_GT(set.ChangedSince(seen, &changed), seen);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0].first, 1u);
    EXPECT_EQ(changed[0].second.progress, 40);
    EXPECT_EQ(changed[1].first, 3u);
    EXPECT_EQ(changed[1].second.check.state, ClipIntegrity::Damaged);
    // A new Load must give a new list generation, even over the same folder.
    set.Load({ev.root}, true);
    EXPECT_NE(set.ListGeneration(), list);
}

TEST(SetModel, NextClipOfACameraAndTheClipAtATime)
{
    EvidenceSet ev;
    ASSERT_TRUE(ev.ok);
    CClipSet set;
    set.Load({ev.root}, true);
    // Index -1, meaning no clip, prints as "-".
    auto name = [&](long i) { return i < 0 ? std::string("-") : set.Clip(size_t(i)).fileName; };
    int64_t gap = 0;
    EXPECT_EQ(name(set.NextOfCamera(size_t(set.Find(ev.root + "/cam1/a.exp")), &gap)), "b.exp");
    // a ends at +2 s where b starts, so the gap is under a second; b ends at +4 s and c starts at
    // +30 s, 26 s later.
    EXPECT_LT(gap, 1000);
    EXPECT_EQ(name(set.NextOfCamera(size_t(set.Find(ev.root + "/cam1/b.exp")), &gap)), "c.exp");
    EXPECT_GT(gap, 20000);
    EXPECT_EQ(name(set.NextOfCamera(size_t(set.Find(ev.root + "/cam1/c.exp")), &gap)), "-");

    const struct {
        const char* camera;
        int64_t atMs;
        const char* clip;
    } cases[] = {
        {"1", int64_t(kSetStart) * 1000 + 500, "a.exp"},
        {"1", int64_t(kSetStart + 2) * 1000 + 500, "b.exp"},
        {"1", int64_t(kSetStart + 10) * 1000, "c.exp"},  // in the gap: the next clip
        {"1", int64_t(kSetStart + 60) * 1000, "-"},
        {"2", int64_t(kSetStart + 3) * 1000, "e.exp"},   // overlap: the later start
        {"3", int64_t(kSetStart + 11) * 1000, "f.avi"},
        {"9", int64_t(kSetStart) * 1000, "-"},
    };
    // At +60 s camera 1 is past c's end at +32 s; camera 3 at +11 s is within f.avi (+10 s to +12
    // s) and before g.exp; camera 9 does not exist.
    for (const auto& c : cases)
        EXPECT_EQ(name(set.ClipAt(c.camera, c.atMs)), c.clip) << c.camera << " " << c.atMs;
}

}  // namespace
