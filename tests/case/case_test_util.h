// Small helpers of the case tests: a case with every field used, and
// whole files read and written.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "app/case/case_file.h"

inline const std::string kShaA(64, 'a');
inline const std::string kShaB = std::string(63, '0') + "1";

inline CASE_AUDIT_ENTRY Audit(const std::string& action, const std::string& time)
{
    CASE_AUDIT_ENTRY a;
    a.timeUtc = time;
    a.login = "inspector";
    a.programVersion = "0.1.0";
    a.action = action;
    a.clipPath = "cam1/a.exp";
    a.clipSha256 = kShaA;
    return a;
}

// Two clips, a frame bookmark with a note full of CSV's specials, a range
// bookmark, an audit entry.
inline CASE_FILE SampleCase()
{
    CASE_FILE c;
    c.name = "Case 17/2026 — Ärger am Tor";
    c.clips = {{"cam1/a.exp", kShaA}, {"/evidence/cam2/b.avi", kShaB}};
    CASE_BOOKMARK b;
    b.id = 1, b.clipPath = "cam1/a.exp", b.frame = 18230, b.label = "person";
    b.note = "suspect enters, says \"hello\",\nthen leaves";
    b.createdUtc = "2026-01-02T03:04:05Z";
    CASE_BOOKMARK r = b;
    r.id = 7, r.clipPath = "/evidence/cam2/b.avi", r.frame = 0, r.endFrame = 99, r.label = "vehicle", r.note = "";
    c.bookmarks = {b, r};
    c.settings.dateOrder = "mdy";
    c.settings.language = "turkish";
    c.audit = {Audit("open", "2026-01-02T03:00:00Z")};
    return c;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}
