// CClipSet: an evidence set without widgets. Load lists the clips below
// folders and given files from their headers (in parallel), sorts them by
// camera and time and shows cached integrity results at once; the lanes
// give the covered ranges, gaps and overlaps. The background verifier
// (set_verifier.h) and the window read and update it from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/set/set_clip.h"
#include "app/set/set_ranges.h"

// A file with a clip's name that no reader takes, and why.
struct NOT_A_CLIP {
    std::string path;
    std::string error;
};

class CClipSet {
public:
    // Lists the clips of arguments (files and folders; subfolders when
    // recursive) with threads header readers (0: a few). Replaces what the
    // set held. Cached results whose file status still agrees are shown.
    void Load(const std::vector<std::string>& arguments, bool recursive, int threads = 0);

    size_t Size() const;
    SET_CLIP Clip(size_t i) const;
    std::vector<SET_CLIP> Clips() const;
    std::vector<NOT_A_CLIP> NotClips() const;
    std::vector<std::string> EmptyFolders() const;
    std::vector<CAMERA_LANE> Lanes(int64_t joinMs = kDefaultJoinMs) const;
    // Bumped by every change of a clip's state, for views that poll.
    uint64_t Generation() const;
    // Bumped by every Load: the list itself is another.
    uint64_t ListGeneration() const;
    // The clips changed after generation (by index, with their state now)
    // while the list stayed the same; returns the generation now.
    uint64_t ChangedSince(uint64_t generation, std::vector<std::pair<size_t, SET_CLIP>>* changed) const;

    // The verifier's updates.
    void SetChecking(size_t i, int percent);
    void SetCheck(size_t i, const CLIP_CHECK& check, bool changed, bool fromCache);
    // Back to the state before a check that was stopped.
    void ClearChecking(size_t i);

    // The clip of the same camera that starts next after clip i ends, or
    // -1; gapMs gets the time from the end of i to its start (negative
    // when they overlap).
    long NextOfCamera(size_t i, int64_t* gapMs) const;
    // The clip of a camera that covers time ms (the latest that started at
    // or before it), else the first that starts after it; -1 when none.
    long ClipAt(const std::string& camera, int64_t ms) const;
    // The clip with this path, or -1.
    long Find(const std::string& path) const;

private:
    mutable std::mutex m_lock;
    std::vector<SET_CLIP> m_clips;
    std::vector<NOT_A_CLIP> m_notClips;
    std::vector<std::string> m_emptyFolders;
    uint64_t m_generation = 0;
    uint64_t m_listGeneration = 0;
};
