// Case files: the round trip, the reader's refusals, the previous save
// surviving a crash or a refused save, the audit log's prefix rule, CSV.
#include <gtest/gtest.h>

#include "app/case/case_csv.h"
#include "app/case/case_store.h"
#include "tests/case/case_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

// Compares every field that a save writes. The ASSERTs on the sizes stop the helper before the
// loops could index past the end of the shorter vector.
void ExpectSame(const CASE_FILE& a, const CASE_FILE& b)
{
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.clips.size(), b.clips.size());
    for (size_t i = 0; i < a.clips.size(); ++i) {
        EXPECT_EQ(a.clips[i].path, b.clips[i].path);
        EXPECT_EQ(a.clips[i].sha256, b.clips[i].sha256);
    }
    ASSERT_EQ(a.bookmarks.size(), b.bookmarks.size());
    for (size_t i = 0; i < a.bookmarks.size(); ++i) {
        const CASE_BOOKMARK &x = a.bookmarks[i], &y = b.bookmarks[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.clipPath, y.clipPath);
        EXPECT_EQ(x.frame, y.frame);
        EXPECT_EQ(x.endFrame, y.endFrame);
        EXPECT_EQ(x.label, y.label);
        EXPECT_EQ(x.note, y.note);
        EXPECT_EQ(x.createdUtc, y.createdUtc);
    }
    EXPECT_EQ(a.settings.dateOrder, b.settings.dateOrder);
    EXPECT_EQ(a.settings.language, b.settings.language);
    EXPECT_EQ(a.audit, b.audit);
}

TEST(CaseFile, SavedCaseReadsBackTheSame)
{
    TempDir dir;
    const std::string path = dir / "case.json";
    const CASE_FILE c = SampleCase();
    std::string error;
    ASSERT_TRUE(SaveCaseFile(path, c, &error)) << error;
    CASE_FILE back;
    ASSERT_TRUE(LoadCaseFile(path, &back, &error)) << error;
    EXPECT_EQ(back.version, kCaseFileVersion);
    ExpectSame(c, back);
    // Names() lists the folder's contents; only case.json may remain, so the save removed or
    // renamed its temporary file.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"case.json"});  // no temporary file left
}

// Each text is refused with an error naming the fault.
TEST(CaseFile, ReaderRefusesWithAClearError)
{
    std::string good;
    std::string error;
    ASSERT_TRUE(CaseToJson(SampleCase(), &good, &error)) << error;
    // Returns the good text with the first occurrence of from replaced by to. If from is absent,
    // the test is flagged and the good text comes back unchanged, and that case then fails because
    // the text parses.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {with("\"version\": 1", "\"version\": 2"), "version 2 is newer than this program reads"},
        {with("\"version\": 1", "\"version\": 0"), "version: 0 is no case file version"},
        {with("\"version\": 1", "\"version\": -4294967295"), "is no case file version"},
        {with("\"version\": 1", "\"version\": \"1\""), "version: must be a whole number"},
        {good.substr(0, good.size() / 2), "not valid JSON (damaged or cut short?)"},
        {"", "not valid JSON"},
        {"[1, 2]", "not a case file"},
        {with("quorvex-case", "other"), "not a case file"},
        {with("\"frame\": 18230", "\"frame\": 1.5"), "bookmarks[0].frame: must be a whole number"},
        {with("\"frame\": 18230", "\"frame\": -3"), "bookmarks[0].frame: must be 0 or more"},
        {with("\"frame\": 18230", "\"frame\": 18446744073709551615"), "bookmarks[0].frame: must be a whole number"},
        {with("\"end_frame\": 99", "\"end_frame\": -2"), "bookmarks[1].end_frame"},
        {with("\"id\": 7", "\"id\": 1"), "bookmarks[1].id: must be above 0 and unique"},
        {with("\"clip\": \"/evidence/cam2/b.avi\"", "\"clip\": \"elsewhere.exp\""),
         "bookmarks[1].clip: not one of the case's clips"},
        {with("\"note\": \"\"", "\"nope\": \"\""), "bookmarks[1].note: missing"},
        {with(kShaB, "XYZ"), "clips[1].sha256: not 64 lowercase hex digits"},
        {with("\"mdy\"", "\"ydm\""), "settings.date_order"},
        {with("2026-01-02T03:00:00Z", "yesterday"), "audit[0].time_utc"},
        {with("\"turkish\"", "\"\\u0000\""), "settings.language: holds a NUL character"},
        {std::string(100000, '[') + std::string(100000, ']'), "nested too deep"},
        {"{\"format\":\"quorvex-case\",\"version\":1,\"name\":\"\xff\"}", "not valid JSON"},
    };
    // The error is cleared before each parse, so a message left from an earlier case cannot
    // satisfy the check.
    for (const auto& t : cases) {
        CASE_FILE c;
        error.clear();
        EXPECT_FALSE(ParseCaseJson(t.text, &c, &error)) << t.expected;
        EXPECT_NE(error.find(t.expected), std::string::npos) << "expected \"" << t.expected << "\", got: " << error;
    }
}

// Camera offsets of the camera grid: absent from files without them, read
// back as written, and checked like the rest.
TEST(CaseFile, CameraOffsetsAreOptionalAndChecked)
{
    std::string text, error;
    CASE_FILE c = SampleCase();
    ASSERT_TRUE(CaseToJson(c, &text, &error)) << error;
    // A case without offsets writes no camera_offsets key, and at 487 no time_offset key either,
    // so such files read back with both fields empty.
    EXPECT_EQ(text.find("camera_offsets"), std::string::npos);
    CASE_FILE back;
    ASSERT_TRUE(ParseCaseJson(text, &back, &error)) << error;
    EXPECT_TRUE(back.settings.cameraOffsets.empty());

    EXPECT_EQ(text.find("time_offset"), std::string::npos);

    // The second entry, whose flag is true, is written with unit "frames"; the
    // camera_offsets[1].unit case below depends on this.
    c.settings.cameraOffsets = {{"2", -400, false}, {"IP 3", 2, true}};
    c.bookmarks[0].timeOffset = "-400 ms";
    ASSERT_TRUE(CaseToJson(c, &text, &error)) << error;
    ASSERT_TRUE(ParseCaseJson(text, &back, &error)) << error;
    EXPECT_EQ(back.settings.cameraOffsets, c.settings.cameraOffsets);
    EXPECT_EQ(back.bookmarks[0].timeOffset, "-400 ms");
    // Bookmark 1 was given no offset, so it reads back as an empty string.
    EXPECT_EQ(back.bookmarks[1].timeOffset, "");

    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    // Refused cases: an unknown unit, an offset too large, an offset given as a string, a camera
    // listed twice, an empty camera name, an offsets value that is not an array, a numeric
    // time_offset, and a 300-character time_offset.
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {with("\"unit\": \"frames\"", "\"unit\": \"hours\""), "settings.camera_offsets[1].unit"},
        {with("\"offset\": -400", "\"offset\": 86400001"), "settings.camera_offsets[0].offset: beyond"},
        {with("\"offset\": -400", "\"offset\": \"-400\""), "settings.camera_offsets[0].offset: must be a whole"},
        {with("\"camera\": \"IP 3\"", "\"camera\": \"2\""), "settings.camera_offsets[1].camera: listed twice"},
        {with("\"camera\": \"2\"", "\"camera\": \"\""), "settings.camera_offsets[0].camera"},
        {with("\"camera_offsets\": [", "\"camera_offsets\": 5, \"other\": ["), "settings.camera_offsets: must be an array"},
        {with("\"time_offset\": \"-400 ms\"", "\"time_offset\": -400"), "bookmarks[0].time_offset"},
        {with("\"time_offset\": \"-400 ms\"", "\"time_offset\": \"" + std::string(300, '1') + "\""),
         "bookmarks[0].time_offset"},
    };
    // Each case must fail, and the message must name the faulty field by its path.
    for (const auto& t : cases) {
        CASE_FILE bad;
        error.clear();
        EXPECT_FALSE(ParseCaseJson(t.text, &bad, &error)) << t.expected;
        EXPECT_NE(error.find(t.expected), std::string::npos) << "expected \"" << t.expected << "\", got: " << error;
    }
}

// The writer neither writes what the reader refuses nor alters a text.
TEST(CaseFile, WriterRefusesWhatTheReaderWould)
{
    CASE_FILE c = SampleCase();
    // 0xC3 opens a two-byte UTF-8 sequence, but a space follows it, so the note is not valid UTF-8
    // and CaseToJson must refuse it.
    c.bookmarks[0].note = "bad \xc3 utf-8";
    std::string text, error;
    EXPECT_FALSE(CaseToJson(c, &text, &error));
    c = SampleCase();
    // A bookmark on a clip that is not in the case is refused by the writer, with the same field
    // path the reader would report.
    c.bookmarks[1].clipPath = "not/in/case.exp";
    EXPECT_FALSE(CaseToJson(c, &text, &error));
    EXPECT_NE(error.find("bookmarks[1].clip"), std::string::npos) << error;
}

// A crash between write and rename leaves a temporary file beside the
// case; the last save still loads and the next save works. A refused save
// and a damaged case file leave what is on disk as it was.
TEST(CaseFile, PreviousSaveSurvives)
{
    TempDir dir;
    const std::string path = dir / "case.json";
    CASE_FILE c = SampleCase();
    std::string error;
    ASSERT_TRUE(SaveCaseFile(path, c, &error)) << error;
    const std::string saved = ReadAll(path);
    // A third of the saved text, written under a .tmp- name beside the case, imitates a save that
    // died before its rename. Loading must ignore this file, and the next save must still succeed.
    WriteAll(path + ".tmp-Ab12Cd", saved.substr(0, saved.size() / 3));

    CASE_FILE back;
    ASSERT_TRUE(LoadCaseFile(path, &back, &error)) << error;
    ExpectSame(c, back);
    c.audit.push_back(Audit("snapshot", "2026-01-02T03:10:00Z"));
    ASSERT_TRUE(SaveCaseFile(path, c, &error)) << error;
    ASSERT_TRUE(LoadCaseFile(path, &back, &error)) << error;
    ExpectSame(c, back);

    const std::string second = ReadAll(path);
    CASE_FILE bad = c;
    // A note the writer refuses fails the save before anything on disk changes, so the second
    // save's bytes remain.
    bad.bookmarks[0].note = "\xff";
    EXPECT_FALSE(SaveCaseFile(path, bad, &error));
    EXPECT_EQ(ReadAll(path), second);

    // A case file cut short is reported, and not overwritten by a save.
    WriteAll(path, second.substr(0, second.size() - 40));
    // The file is cut 40 bytes short. Loading fails with an error prefixed by the path, and saving
    // refuses to overwrite a file it cannot read, so the damaged bytes stay for inspection.
    EXPECT_FALSE(LoadCaseFile(path, &back, &error));
    EXPECT_NE(error.find(path + ": not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(SaveCaseFile(path, c, &error));
    EXPECT_NE(error.find("not overwritten"), std::string::npos) << error;
    EXPECT_EQ(ReadAll(path), second.substr(0, second.size() - 40));

    // A missing case file reports the system's "No such file" text.
    EXPECT_FALSE(LoadCaseFile(dir / "none.json", &back, &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// The log already on disk must be a prefix of the log being saved. New entries may be appended,
// but existing ones may not be removed, changed or moved.
TEST(CaseFile, AuditLogOnlyGrows)
{
    TempDir dir;
    const std::string path = dir / "case.json";
    CASE_FILE c = SampleCase();
    c.audit.push_back(Audit("verify", "2026-01-02T03:01:00Z"));
    std::string error;
    ASSERT_TRUE(SaveCaseFile(path, c, &error)) << error;
    c.audit.push_back(Audit("print", "2026-01-02T03:02:00Z"));
    c.bookmarks.pop_back();  // bookmarks may go; the log may not
    ASSERT_TRUE(SaveCaseFile(path, c, &error)) << error;
    const std::string kept = ReadAll(path);

    // Four variants break the prefix rule: the middle entry dropped, the first entry altered, two
    // entries swapped, and the log emptied. Each is refused with the same message, and the file
    // keeps the last good save.
    CASE_FILE dropped = c;
    dropped.audit.erase(dropped.audit.begin() + 1);
    CASE_FILE changed = c;
    changed.audit[0].outputPath = "/tmp/x.jpg";
    CASE_FILE reordered = c;
    std::swap(reordered.audit[1], reordered.audit[2]);
    CASE_FILE emptied = c;
    emptied.audit.clear();
    for (const CASE_FILE* bad : {&dropped, &changed, &reordered, &emptied}) {
        EXPECT_FALSE(SaveCaseFile(path, *bad, &error));
        EXPECT_NE(error.find("audit log only grows"), std::string::npos) << error;
    }
    EXPECT_EQ(ReadAll(path), kept);
}

TEST(CaseFile, MadeAuditEntryIsValid)
{
    CASE_FILE c = SampleCase();
    c.audit.push_back(MakeAuditEntry("report", "0.1.0"));
    // The made entry fills in a login, and the writer accepts it as a valid entry.
    EXPECT_FALSE(c.audit.back().login.empty());
    std::string text, error;
    EXPECT_TRUE(CaseToJson(c, &text, &error)) << error;
}

// A field is quoted only when it holds a comma, a quote, LF or CR, and quotes inside it are
// doubled. Spaces and non-ASCII text pass through unchanged.
TEST(CaseCsv, FieldsAreQuotedAsRfc4180)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {" spaced ", " spaced "},
        {"Größe ≠ 東京", "Größe ≠ 東京"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(CsvField(t.in), t.out) << t.in;

    // The header is followed by one line per bookmark, each ending in CRLF. Bookmark 1's end frame
    // is written as an empty field (",,"), and the note's newline stays inside its quotes.
    EXPECT_EQ(BookmarksCsv(SampleCase()),
              "id,clip,clip_sha256,frame,end_frame,label,note,created_utc\r\n"
              "1,cam1/a.exp," + kShaA + ",18230,,person,\"suspect enters, says \"\"hello\"\",\nthen leaves\","
              "2026-01-02T03:04:05Z\r\n"
              "7,/evidence/cam2/b.avi," + kShaB + ",0,99,vehicle,,2026-01-02T03:04:05Z\r\n");
}

}  // namespace
