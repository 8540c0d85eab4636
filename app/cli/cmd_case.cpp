// quorvex-cli case: a case file's clips re-hashed (--check), or its
// bookmarks written as a report (--report FILE.csv, FILE.html or FILE.pdf).
// Either is added to the case's audit log unless --no-log.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/cache/atomic_file.h"
#include "app/case/case_clips.h"
#include "app/case/case_csv.h"
#include "app/case/case_store.h"
#include "app/case/case_html.h"
#include "app/case/case_frames.h"
#include "app/cli/cli_command.h"
#include "app/cli/commands.h"
#include "app/cli/lang_lookup.h"
#include "app/still/pdf_output.h"

namespace {

struct CASE_OPTIONS {
    std::string casePath;
    bool check = false;
    std::string report;
    bool noLog = false;
};

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "unknown"
#endif

// Only the characters of s are lowered, so the tail must be given in lowercase; "Report.PDF"
// matches ".pdf".
bool EndsWith(const std::string& s, const char* tail)
{
    const std::string t = tail;
    if (s.size() < t.size())
        return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i])
            return false;
    return true;
}

// The absolute path of a file that exists, else path as it is.
std::string FullPath(const std::string& path)
{
    // realpath called with nullptr allocates its result with malloc, so free releases it; when it
    // fails, for example because the file is missing, the path is kept as given.
    std::unique_ptr<char, void (*)(void*)> full(::realpath(path.c_str(), nullptr), std::free);
    return full ? std::string(full.get()) : path;
}

// Every clip checked gets its own audit entry, unchanged ones included, and any state other than
// SAME counts as changed.
int RunCheck(const CASE_FILE& c, const std::string& casePath, std::vector<CASE_AUDIT_ENTRY>* log)
{
    int changed = 0;
    for (const CASE_CLIP_CHECK& k : CheckCaseClips(c, casePath)) {
        CASE_AUDIT_ENTRY a = MakeAuditEntry("verify", QUORVEX_VERSION);
        a.clipPath = k.path;
        a.clipSha256 = k.sha256;  // as found now; empty when unreadable
        log->push_back(a);
        std::printf("%-10s %s", ClipHashStateKey(k.state), k.path.c_str());
        if (k.state != CLIP_HASH_STATE::SAME) {
            ++changed;
            if (!k.error.empty())
                std::printf(" (%s)", k.error.c_str());
        }
        std::printf("\n");
    }
    // For example, 5 clips with 1 missing print "5 clips, 4 same, 1 changed or missing" and return
    // 1.
    std::printf("%zu clips, %d same, %d changed or missing\n", c.clips.size(), int(c.clips.size()) - changed,
                changed);
    return changed ? 1 : 0;
}

int RunReport(const CASE_FILE& c, const std::string& casePath, const std::string& out,
              std::vector<CASE_AUDIT_ENTRY>* log)
{
    std::string text;
    // A PDF is built from the same HTML text as an .html report and is only rendered differently
    // when written.
    const bool pdf = EndsWith(out, ".pdf");
    if (EndsWith(out, ".csv")) {
        text = BookmarksCsv(c);
    } else if (pdf || EndsWith(out, ".html") || EndsWith(out, ".htm")) {
        // The page follows the case's language.
        const TextLookup lookup =
            LanguageLookup(FindLanguage(c.settings.language.empty() ? "english" : c.settings.language));
        // The clips are re-hashed here as well, because the page shows each clip's state and the
        // frames are taken with those checks.
        const auto checks = CheckCaseClips(c, casePath);
        text = CaseHtml(c, CaseFrames(c, checks, lookup), checks, lookup);
    } else {
        std::fprintf(stderr, "quorvex-cli: %s: reports are written as .csv, .html or .pdf\n", out.c_str());
        return 2;
    }
    std::string error;
    if (pdf) {
        // The page laid out by the printing path; whole or not at all.
        const std::string temp = out + ".partial";
        // The PDF goes to a .partial file that is renamed over out only when complete, so a
        // failure leaves out untouched, and the temporary file is removed on either failure.
        if (!WriteHtmlReportPdf(text, temp, &error) || std::rename(temp.c_str(), out.c_str()) != 0) {
            std::remove(temp.c_str());
            std::fprintf(stderr, "quorvex-cli: %s: cannot write the report%s%s\n", out.c_str(),
                         error.empty() ? "" : ": ", error.c_str());
            return 2;
        }
    } else if (!WriteFileAtomically(out, text, &error)) {
        std::fprintf(stderr, "quorvex-cli: %s\n", error.c_str());
        return 2;
    }
    std::printf("%s\n", out.c_str());
    // The entry records the report's absolute path and its SHA-256; a failed hash is not reported,
    // and the entry is still logged.
    CASE_AUDIT_ENTRY a = MakeAuditEntry("report", QUORVEX_VERSION);
    a.outputPath = FullPath(out);
    std::string why;
    FileSha256(out, &a.outputSha256, &why);
    log->push_back(a);
    return 0;
}

int RunCase(const CASE_OPTIONS& o)
{
    // This is true when both options are given or neither is; for example, --check with --report
    // x.csv gives true == true and exits with 2.
    if (o.check == !o.report.empty()) {
        std::fprintf(stderr, "quorvex-cli: case needs one of --check and --report\n"
                             "Run 'quorvex-cli case --help' for usage.\n");
        return 2;
    }
    CASE_FILE c;
    std::string error;
    if (!LoadCaseFile(o.casePath, &c, &error)) {
        std::fprintf(stderr, "quorvex-cli: %s\n", error.c_str());
        return 2;
    }
    std::vector<CASE_AUDIT_ENTRY> log;
    // Only the chosen run fills the log; a report that fails returns before pushing, so nothing is
    // saved.
    const int code = o.check ? RunCheck(c, o.casePath, &log) : RunReport(c, o.casePath, o.report, &log);
    if (o.noLog || log.empty())
        return code;
    // The log is appended to the case as it is on disk now; a case changed
    // meanwhile in its log is refused by the save.
    c.audit.insert(c.audit.end(), log.begin(), log.end());
    // A failed save is only a warning: the exit code stays that of the check or the report.
    if (!SaveCaseFile(o.casePath, c, &error))
        std::fprintf(stderr, "quorvex-cli: warning: not recorded in the case's audit log: %s\n", error.c_str());
    return code;
}

}  // namespace

void AddCaseCommand(CLI::App& app)
{
    auto o = std::make_shared<CASE_OPTIONS>();
    CLI::App* cmd = app.add_subcommand("case", "check a case file's clips, or write its bookmarks as a report");
    cmd->add_option("CASE", o->casePath, "the case file (JSON)")->required()->type_name("");
    cmd->add_flag("--check", o->check, "re-hash every clip of the case and say which changed or are missing");
    cmd->add_option("--report", o->report, "write the bookmarks to FILE: .csv (RFC 4180, UTF-8), .html or .pdf (a page with each bookmark's frame as decoded, the clips' state and the audit log)")
        ->type_name("FILE");
    cmd->add_flag("--no-log", o->noLog,
                  "leave the case file as it is (by default the check or the report is added to its audit log, with a warning when that cannot be saved)");
    SetExitCodes(cmd, "  0  --check: every clip is as it was; --report: the report was written\n"
                      "  1  --check: a clip changed, is missing or cannot be read\n"
                      "  2  a bad command line, a case file that cannot be read, or a report not written\n");
    SetCommandRun(cmd, [o] { return RunCase(*o); });
}
