// Checks the sixteen language files in res/: the key table, encoding, the
// scripts of the non-Latin files, menu mnemonics and the room of fixed fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/language_table.h"

namespace fs = std::filesystem;

namespace {

// Every section and key the program reads.
const std::vector<std::pair<std::string, std::vector<std::string>>> kKeyTable = {
    {"MAIN",
     {"TITLE2", "CONTROL", "OPTION", "WATERMARK", "VIDEOINFO", "FILENAME", "TIME", "VIDEOFORMAT",
      "CAMERANUMBER", "RECODINGMODE", "IMAGE_PRINT", "FRAME", "SPEED"}},
    {"MENU",
     {"FILE", "OPEN", "PRINT", "JPEG", "GOTOTIME", "EXPORTCLIP", "VERIFYREPORT", "RECENT", "FILTER_CLIPS", "FILTER_ALL", "EXIT", "LANG", "ENGLISH", "JAPANESE", "KOREAN", "CHINESE",
      "PORTUGUESE", "SPANISH", "TURKISH", "RUSSIAN", "ITALIAN", "GERMAN", "POLISH", "FRENCH", "DUTCH",
      "SWEDISH", "CZECH", "DANISH", "HELP", "ABOUT2", "OPENFOLDER", "CLIPSPANEL", "PLAYON", "ACTIVITY", "SKIPQUIET",
      "ACTTHRESHOLD"}},
    {"TOOLTIP", {"PLAY", "PAUSE", "STOP", "FIRST", "END", "VOLUME", "MUTE"}},
    {"MODE",
     {"NORMAL", "SENSOR", "MOTION", "WATCH", "SEN_MO", "NOR_EVE", "OUTMODE", "ATMPOS", "UNKNOWN"}},
    {"MESSAGE", {"INVALIDE", "INFO", "WATERMARK", "CANNOT_CREATE_DIR", "BADTIME", "GOTOHINT", "NOFRAME",
                 "FAILEDFRAME", "HIDDENFRAMES", "UNCHECKED", "EMPTYCLIP", "TIMEOUTSIDE", "NOFILE", "CUTHEADER", "CLOSEJOB", "ACTLEVEL", "NODECODABLE"}},
    {"ABOUT", {"INFO2", "QUORVEX_VERSION2", "ID_INFO_LGPL_LICENSE"}},
    {"JPEGPREVIEW", {"TITLE", "CHANNEL", "TIME", "SAVEPATH", "FILENAME", "SAVE", "CANCEL", "OK"}},
    {"EXPORT",
     {"MARKS", "PICTURES", "CLEARHINT", "INAFTEROUT", "OUTBEFOREIN", "EXPORTING", "REPORTING", "FILTER_VIDEO",
      "FILTER_MKV", "FILTER_HTML", "FILTER_PDF", "FAILED", "EXPORTED", "REPORTED", "RANGE", "ENCODED", "COPIED",
      "SOUND", "NOSOUND", "UNDECODABLE", "TIMESREPAIRED", "VERDICT_PASS", "VERDICT_FAIL", "VERDICT_DAMAGED"}},
    {"VIEW",
     {"MENU", "FILL", "TRUEASPECT", "SQUARE", "ZOOMIN", "ZOOMOUT", "ZOOMFIT", "ONETOONE", "FULLSCREEN", "ADJUST",
      "ZOOMSMOOTH", "ZOOMBLOCKS", "BRIGHTNESS", "CONTRAST", "GAMMA", "SATURATION", "DEINTERLACE", "DEINT_NONE",
      "DEINT_BLEND", "DEINT_DOUBLE", "RESET", "LABELVALUE", "ASKSHOWN", "ASRECORDED", "ASSHOWN", "SHOWNNOTE"}},
    {"CLIPS",
     {"TITLE", "ALLCAMERAS", "CAMERA", "FIRST", "LAST", "DURATION", "SIZE", "CODEC", "SOUND", "FRAMES", "INTEGRITY",
      "CLIP", "YES", "NO", "NOTCHECKED", "CHECKING", "INTACT", "FAILED", "DAMAGED", "CHANGED", "PROGRESS", "LOADING",
      "GAP", "NOCLIPS"}},
    {"GRID",
     {"MENU", "LAYOUT12", "LAYOUT22", "NORECORDING", "NEXT", "OFFSETMS", "OFFSETFRAMES", "ALIGN", "INFRAMES",
      "CLEAROFFSET"}},
    {"LOG",
     {"BOOKMARK", "BOOKMARKRANGE", "OPENCASE", "EXPORTLOG", "PANEL", "AUDITVIEW", "PANELTITLE", "COLFRAME",
      "COLTIME", "COLCAMERA", "COLCLIP", "COLLABEL", "COLNOTE", "COLSTATE", "EDITNOTE", "DELETE", "UNDO",
      "DIALOGTITLE", "LABELFIELD", "NOTEFIELD", "OK", "CANCEL", "PERSON", "VEHICLE", "EVENT", "OBJECT",
      "FRAMEWHAT", "RANGEWHAT", "RANGEROW", "CHECKING", "SAVECASE", "FILTERCASE", "NOTSAVED", "CANNOTOPEN",
      "CLIPCHANGED", "CHANGEDCLIPS", "NORANGE", "NOBOOKMARKS", "EXPORTED", "EXPORTFAILED", "EXPORTRANGE"}},
    {"CASELOG",
     {"TITLE", "BOOKMARKS", "CLIPS", "AUDIT", "FRAME", "CAMERA", "CLIP", "CLIPSHA", "INTEGRITY", "LABEL",
      "NOTE", "CREATED", "SHAADDED", "NOW", "TIMEUTC", "LOGIN", "VERSION", "ACTION", "OUTPUT", "OUTPUTSHA",
      "TIMEDMY", "TIMEMDY", "RANGE", "ALTFRAME", "NOFRAME", "NOTCHECKED", "SAME", "CHANGED", "MISSING",
      "UNREADABLE", "NOTSAME"}},
};

// One row per language file: the MENU key naming that language and its name in itself.
struct Language {
    const char* file;
    const char* menuKey;
    const char* autonym;  // the Lang menu item, the same in every file
};

// gtest prints a parameter with this in failure messages, showing the file name instead of raw
// bytes.
void PrintTo(const Language& l, std::ostream* os) { *os << l.file; }

const Language kLanguages[] = {
    {"english.ini", "ENGLISH", "English"},     {"japanese.ini", "JAPANESE", "日本語"},
    {"korean.ini", "KOREAN", "한국어"},         {"chinese.ini", "CHINESE", "中文"},
    {"portuguese.ini", "PORTUGUESE", "Português (Brasil)"}, {"spanish.ini", "SPANISH", "Español"},
    {"turkish.ini", "TURKISH", "Türkçe"},       {"russian.ini", "RUSSIAN", "Русский"},
    {"italian.ini", "ITALIAN", "Italiano"},     {"german.ini", "GERMAN", "Deutsch"},
    {"polish.ini", "POLISH", "Polski"},         {"french.ini", "FRENCH", "Français"},
    {"dutch.ini", "DUTCH", "Nederlands"},       {"swedish.ini", "SWEDISH", "Svenska"},
    {"czech.ini", "CZECH", "Čeština"},          {"danish.ini", "DANISH", "Dansk"},
};

// Counted in code points (Utf32 size), not bytes, so a CJK text of 260 characters passes.
constexpr size_t kMaxValueChars = 260;
// TITLE2 must equal this exactly; three other texts must contain it.
const std::string kProduct = "QM Series Quorvex";

// QUORVEX_SOURCE_DIR comes from the build, so the tests read the source tree's res/, not the
// copies.
fs::path ResDir() { return fs::path(QUORVEX_SOURCE_DIR) / "res"; }

// Binary mode keeps CR and byte order mark bytes for the checks; a missing file yields an empty
// string, which LanguageFile::SetUp treats as a failure.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Strict UTF-8 decoding: no overlong forms, surrogates or values above U+10FFFF.
std::optional<std::u32string> DecodeUtf8(const std::string& s) {
    // The lead byte sets the count of continuation bytes and the smallest value that form may
    // carry; anything smaller is an overlong form.
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b0 < 0x80) {
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        // Every continuation byte must be present: for "\xE6\x97" extra is 2 and i + 2 equals the
        // size 2, so it is refused.
        if (i + extra >= s.size() && extra > 0) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Catches what the masks let through: C0 AF builds 0x2F, below 0x80; ED A0 80 builds the
        // surrogate 0xD800; F4 90 80 80 builds 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Invalid UTF-8 becomes an empty string here, so the checks built on Utf32 see nothing in such a
// file; IsWellFormedUtf8WithoutBom is the test that reports it.
std::u32string Utf32(const std::string& s) { return DecodeUtf8(s).value_or(U""); }

// A tiny INI reader: "[SECTION]", "KEY=value", ";" comment lines, blank lines.
// Names compare case-insensitively (stored upper case); values are trimmed.
struct IniFile {
    std::map<std::string, std::map<std::string, std::string>> sections;
    // One text per problem, prefixed with its line number; the well-formedness test turns each
    // into a failure.
    std::vector<std::string> problems;  // malformed lines, duplicates

    // A miss returns a reference to a static empty string, so a missing key and an empty value
    // look the same to callers.
    const std::string& Get(const std::string& section, const std::string& key) const {
        static const std::string empty;
        auto s = sections.find(section);
        if (s == sections.end()) return empty;
        auto k = s->second.find(key);
        return k == s->second.end() ? empty : k->second;
    }
};

// Only spaces and tabs are trimmed; a CR stays on the line, which is why ParseIni reports it
// separately.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// ASCII-only upper-casing, enough for section and key names.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Section and key names are upper-cased and values trimmed; on a duplicate key the later value
// wins, after the problem is noted.
IniFile ParseIni(const std::string& text) {
    IniFile ini;
    std::istringstream in(text);
    std::string line;
    std::string section;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Looked at before trimming, on the raw line as getline left it.
        if (!line.empty() && line.back() == '\r') ini.problems.push_back(where + "CR line end");
        line = Trim(line);
        // Only a whole line starting with ';' is a comment; a ';' inside a value stays part of it.
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            // "[]" is too short and "[MENU" has no closing bracket; both are reported and the
            // previous section stays current.
            if (line.back() != ']' || line.size() < 3) {
                ini.problems.push_back(where + "bad section line");
                continue;
            }
            section = Upper(line.substr(1, line.size() - 2));
            if (ini.sections.count(section)) ini.problems.push_back(where + "duplicate section " + section);
            // Creates the section even when it gets no keys; KeySet then has nothing from it.
            ini.sections[section];
            continue;
        }
        // The first '=' splits, so further '=' signs stay in the value.
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            ini.problems.push_back(where + "not KEY=value");
            continue;
        }
        if (section.empty()) {
            ini.problems.push_back(where + "key outside a section");
            continue;
        }
        const std::string key = Upper(Trim(line.substr(0, eq)));
        auto& keys = ini.sections[section];
        if (keys.count(key)) ini.problems.push_back(where + "duplicate key " + section + "/" + key);
        keys[key] = Trim(line.substr(eq + 1));
    }
    return ini;
}

IniFile LoadIni(const std::string& name) { return ParseIni(ReadBytes(ResDir() / name)); }

// Flattens to "SECTION/KEY" strings, so key tables of two files compare as plain sets.
std::set<std::string> KeySet(const IniFile& ini) {
    std::set<std::string> keys;
    for (const auto& [section, values] : ini.sections)
        for (const auto& [key, value] : values) keys.insert(section + "/" + key);
    return keys;
}

bool InRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }
// Hiragana and katakana blocks.
bool IsKana(char32_t c) { return InRange(c, 0x3040, 0x30FF); }
// CJK Unified Ideographs and Extension A.
bool IsHan(char32_t c) { return InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0x3400, 0x4DBF); }
// Hangul syllables, jamo and compatibility jamo.
bool IsHangul(char32_t c) {
    return InRange(c, 0xAC00, 0xD7A3) || InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3130, 0x318F);
}
bool IsCyrillic(char32_t c) { return InRange(c, 0x0400, 0x04FF); }

// Columns a text takes in a UI font: East Asian wide characters count two.
size_t Columns(const std::string& s) {
    size_t n = 0;
    for (char32_t c : Utf32(s))
        n += (IsKana(c) || IsHan(c) || IsHangul(c) || InRange(c, 0x3000, 0x303F) ||
              InRange(c, 0xFF00, 0xFF60))
                 ? 2
                 : 1;
    return n;
}

// MENU keys naming one of the sixteen languages; they hold the same autonyms in every file, so the
// translation and script tests leave them out.
bool IsLanguageItem(const std::string& section, const std::string& key) {
    if (section != "MENU") return false;
    return std::any_of(std::begin(kLanguages), std::end(kLanguages),
                       [&](const Language& l) { return key == l.menuKey; });
}

TEST(LangTable, EnglishHasExactlyTheKeyTable) {
    std::set<std::string> expected;
    for (const auto& [section, keys] : kKeyTable)
        for (const auto& key : keys) expected.insert(section + "/" + key);
    // Duplicates in the table would collapse in the set and lower the count, so the assertion
    // stops the test before the file is compared.
    ASSERT_EQ(expected.size(), 249u) << "the table itself lists a key twice";
    const IniFile english = LoadIni("english.ini");
    // Exact set equality: a key missing from english.ini and a key not in the table both fail.
    EXPECT_EQ(KeySet(english), expected);
}

TEST(LangTable, ResHoldsTheSixteenFilesAndTheBuildHasCopies) {
    std::set<std::string> expected, found;
    for (const auto& l : kLanguages) expected.insert(l.file);
    for (const auto& entry : fs::directory_iterator(ResDir()))
        if (entry.path().extension() == ".ini") found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);

    // The build copies every file of res/ (but its CMakeLists.txt) to <build>/res.
    const fs::path copies = fs::path(QUORVEX_BUILD_DIR) / "res";
    // Each regular file of res/ but CMakeLists.txt needs a byte-identical copy in the build's
    // res/; subdirectories are skipped.
    for (const auto& entry : fs::directory_iterator(ResDir())) {
        const auto name = entry.path().filename();
        if (name == "CMakeLists.txt" || !entry.is_regular_file()) continue;
        ASSERT_TRUE(fs::exists(copies / name)) << name;
        EXPECT_TRUE(ReadBytes(copies / name) == ReadBytes(entry.path())) << name << " differs from its copy";
    }
    // Nothing else lands there: no CMakeLists.txt, no build files of the copy step.
    for (const auto& entry : fs::directory_iterator(copies)) {
        const auto name = entry.path().filename();
        EXPECT_TRUE(name != "CMakeLists.txt" && fs::exists(ResDir() / name)) << name << " in " << copies;
    }
}

TEST(LangTable, ParserFlagsWhatTheChecksRelyOn) {
    const IniFile ini = ParseIni(
        "; comment\n[MAIN]\nTITLE2 = A b \nTITLE2=again\nstray\n[main]\n[MENU\n=x\n");
    // "[main]" upper-cases to MAIN and counts as a duplicate section; the later TITLE2 value wins,
    // and the first one's spaces would be trimmed.
    EXPECT_EQ(ini.Get("MAIN", "TITLE2"), "again");
    EXPECT_EQ(ini.problems.size(), 5u);  // duplicate key, stray, duplicate section, bad section, =x
    EXPECT_FALSE(DecodeUtf8("\xC0\xAF").has_value());          // overlong "/"
    EXPECT_FALSE(DecodeUtf8("\xED\xA0\x80").has_value());      // surrogate
    EXPECT_FALSE(DecodeUtf8("\xE6\x97").has_value());          // cut short
    EXPECT_EQ(DecodeUtf8("\xC3\xA9\xE6\x97\xA5"), std::u32string(U"\u00E9\u65E5"));
    // Three wide characters at two columns, then a space and two letters at one.
    EXPECT_EQ(Columns("日本語 OK"), 9u);
}

// Each parameter reads its file's bytes and parses them, beside a parse of english.ini as the
// reference for keys and texts.
class LanguageFile : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        bytes_ = ReadBytes(ResDir() / GetParam().file);
        // A fatal failure in SetUp keeps gtest from running the test body with an empty file.
        ASSERT_FALSE(bytes_.empty()) << GetParam().file << " is missing or empty";
        ini_ = ParseIni(bytes_);
        english_ = LoadIni("english.ini");
    }

    // Calls f(section, key, value) for every value of this file.
    template <class F>
    void ForEachValue(F f) const {
        for (const auto& [section, values] : ini_.sections)
            for (const auto& [key, value] : values) f(section, key, value);
    }

    std::string bytes_;
    IniFile ini_;
    IniFile english_;
};

TEST_P(LanguageFile, IsWellFormedUtf8WithoutBom) {
    // rfind with position 0 matches only at the start, so a result of 0 means the file begins with
    // the byte order mark.
    EXPECT_NE(bytes_.rfind("\xEF\xBB\xBF", 0), 0u) << "starts with a byte order mark";
    EXPECT_TRUE(DecodeUtf8(bytes_).has_value()) << "not valid UTF-8";
    for (const auto& problem : ini_.problems) ADD_FAILURE() << problem;
}

TEST_P(LanguageFile, HasTheEnglishKeysAndNoOthers) {
    // Both directions, with one message per missing or extra key.
    const auto mine = KeySet(ini_), reference = KeySet(english_);
    for (const auto& key : reference)
        EXPECT_TRUE(mine.count(key)) << "missing " << key;
    for (const auto& key : mine)
        EXPECT_TRUE(reference.count(key)) << "extra " << key;
}

TEST_P(LanguageFile, ValuesArePlainTextThatFits) {
    ForEachValue([&](const std::string& section, const std::string& key, const std::string& value) {
        const std::string id = section + "/" + key;
        // A value may be empty only where the English one is empty.
        if (!english_.Get(section, key).empty()) {
            EXPECT_FALSE(value.empty()) << id << " is empty";
        }
        EXPECT_LE(Utf32(value).size(), kMaxValueChars) << id;
        if (value.size() >= 2) {
            EXPECT_FALSE(value.front() == '"' && value.back() == '"') << id << " is quoted";
        }
        for (char32_t c : Utf32(value)) {
            // Rejects every code point below 0x20, tab included, and DEL.
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << id << " holds a control character";
        }
        EXPECT_EQ(value.find("&&"), std::string::npos) << id;
    });
}

TEST_P(LanguageFile, KeepsProductNameAndLanguageNames) {
    // TITLE2 must match exactly; the About texts and the About menu item need only contain the
    // product name.
    EXPECT_EQ(ini_.Get("MAIN", "TITLE2"), kProduct);
    for (const char* key : {"INFO2", "QUORVEX_VERSION2"})
        EXPECT_NE(ini_.Get("ABOUT", key).find(kProduct), std::string::npos) << key;
    EXPECT_NE(ini_.Get("MENU", "ABOUT2").find(kProduct), std::string::npos);
    // The licence line names every library the programs link and its licence.
    const std::string& licences = ini_.Get("ABOUT", "ID_INFO_LGPL_LICENSE");
    for (const char* name : {"GNU GPL", "FFmpeg", "GPL 2", "libx264", "Qt 6", "LGPL 3", "SDL2", "zlib", "libyuv",
                             "CLI11", "BSD", "nlohmann-json", "MIT", "/usr/share/doc/quorvex/copyright"})
        EXPECT_NE(licences.find(name), std::string::npos) << name;
    // Every file names each language in that language, so anyone finds their own.
    for (const auto& l : kLanguages) EXPECT_EQ(ini_.Get("MENU", l.menuKey), l.autonym) << l.menuKey;
}

// Strips one "&x" mnemonic marker; returns the folded mnemonic, 0 when none.
char32_t Mnemonic(const std::string& text, int* markers) {
    const std::u32string s = Utf32(text);
    *markers = 0;
    char32_t m = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == U'&') {
            ++*markers;
            // Only ASCII goes through tolower; other code points are kept as they are and folded
            // below.
            m = s[i + 1] < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(s[i + 1])))
                                : s[i + 1];
            // Cyrillic and Latin-1 capitals fold to their small letters.
            if (InRange(m, 0x0410, 0x042F)) m += 0x20;
            if (InRange(m, 0x00C0, 0x00DE) && m != 0x00D7) m += 0x20;
        }
    return m;
}

TEST_P(LanguageFile, MenuMnemonicsAreUniquePerMenu) {
    // The first list is the menu bar, the second the File menu; mnemonics must differ within each
    // list.
    const std::vector<std::vector<std::string>> menus = {
        {"FILE", "LANG", "HELP"},  // the menu bar, with the View menu below
        {"OPEN", "OPENFOLDER", "PRINT", "JPEG", "GOTOTIME", "EXPORTCLIP", "VERIFYREPORT", "RECENT", "EXIT"},   // the File menu
    };
    // The View menu's title sits in the menu bar beside File, Lang and Help.
    std::set<char32_t> bar;
    // The bar's letters are gathered separately because the View menu's title lives in the VIEW
    // section, not in MENU.
    for (const char* key : {"FILE", "LANG", "HELP"}) {
        int markers = 0;
        const char32_t m = Mnemonic(ini_.Get("MENU", key), &markers);
        if (markers) bar.insert(m);
    }
    int viewMarkers = 0;
    const char32_t view = Mnemonic(ini_.Get("VIEW", "MENU"), &viewMarkers);
    // Passes when the View title has no marker or its letter differs from all marked bar items.
    EXPECT_TRUE(viewMarkers == 0 || !bar.count(view)) << "the View menu repeats a mnemonic of the menu bar";
    for (const auto& menu : menus) {
        std::set<char32_t> seen;
        int withMarker = 0;
        for (const auto& key : menu) {
            int markers = 0;
            const char32_t m = Mnemonic(ini_.Get("MENU", key), &markers);
            EXPECT_LE(markers, 1) << key << " has more than one '&'";
            if (markers == 0) continue;
            ++withMarker;
            EXPECT_TRUE(seen.insert(m).second) << key << " repeats a mnemonic of its menu";
        }
        // A menu has a marker on every item or on none.
        EXPECT_TRUE(withMarker == 0 || withMarker == static_cast<int>(menu.size()))
            << "mnemonics on some items of a menu only (" << menu.front() << "...)";
    }
    int markers = 0;
    // The shared autonyms in the language menu carry no marker at all.
    for (const auto& l : kLanguages) {
        Mnemonic(ini_.Get("MENU", l.menuKey), &markers);
        EXPECT_EQ(markers, 0) << l.menuKey;
    }
}

// A Cyrillic caption takes a Cyrillic mnemonic: a Russian keyboard layout
// types it.
TEST(LangTable, RussianMnemonicsAreCyrillic) {
    const IniFile russian = LoadIni("russian.ini");
    // at() throws when russian.ini has no MENU section, and gtest reports the exception as a
    // failure.
    for (const auto& [key, value] : russian.sections.at("MENU")) {
        int markers = 0;
        const char32_t m = Mnemonic(value, &markers);
        // A Cyrillic letter after '&' passes; a Latin one such as 'f' fails.
        if (markers) EXPECT_TRUE(IsCyrillic(m)) << key << " \"" << value << "\"";
    }
}

TEST_P(LanguageFile, ShortTextsFitTheirFields) {
    // Columns (East Asian wide counts two) that the fixed-size fields hold:
    // the recording-mode field is one line of 60 dialog units, the time label
    // 34 units, the snapshot dialog's buttons 50 units.
    const std::vector<std::tuple<std::string, std::string, size_t>> fields = {
        {"MODE", "", 15}, {"MAIN", "TIME", 10}, {"JPEGPREVIEW", "SAVE", 12},
        {"JPEGPREVIEW", "CANCEL", 12}, {"JPEGPREVIEW", "OK", 12}, {"MAIN", "CONTROL", 24},
        {"MAIN", "OPTION", 24}, {"MAIN", "SPEED", 20},
    };
    for (const auto& [section, key, columns] : fields) {
        // operator[] adds an empty section when the file lacks one, so a missing section checks
        // nothing here; an empty key in the table means every key of the section, as for MODE.
        for (const auto& [k, value] : ini_.sections[section]) {
            if (!key.empty() && k != key) continue;
            EXPECT_LE(Columns(value), columns) << section << "/" << k << " \"" << value << "\"";
        }
    }
}

TEST_P(LanguageFile, IsTranslated) {
    const std::string file = GetParam().file;
    // English compared with itself would always match.
    if (file == "english.ini") GTEST_SKIP();
    // Names, "OK", "ATM/POS" and cognates may equal English; most texts must not.
    int total = 0, same = 0;
    ForEachValue([&](const std::string& section, const std::string& key, const std::string& value) {
        // Autonyms and the product title equal English by rule, so they are left out of the count.
        if (IsLanguageItem(section, key) || key == "TITLE2") return;
        ++total;
        if (value == english_.Get(section, key)) ++same;
    });
    // Fewer than a third may match: with 240 counted texts, 79 equal ones pass and 80 fail.
    EXPECT_LT(same * 3, total) << same << " of " << total << " texts are the English ones";
}

// Counts read "Frames: %1": the number stands after a colon and no noun
// follows it, so one form serves 0, 1, 2, 5, 21 and 22 in every language.
TEST_P(LanguageFile, CountsNeedNoPluralForms) {
    // Each row is section, key and the placeholder that carries the number.
    const std::tuple<const char*, const char*, const char*> counts[] = {
        {"EXPORT", "PICTURES", "%1"},    {"EXPORT", "RANGE", "%3"},         {"EXPORT", "UNDECODABLE", "%1"},
        {"MESSAGE", "UNCHECKED", "%1"}, {"EXPORT", "TIMESREPAIRED", "%1"},
    };
    for (const auto& [section, key, mark] : counts) {
        const std::string text = ini_.Get(section, key);
        const size_t at = text.find(mark);
        // ASSERT ends the whole test at the first text without its placeholder.
        ASSERT_NE(at, std::string::npos) << key;
        // Before: a colon (ASCII, full-width), then spaces or a no-break space.
        std::u32string before = Utf32(text.substr(0, at));
        // Spaces, no-break spaces (U+00A0) and narrow no-break spaces (U+202F) between the colon
        // and the number are skipped.
        while (!before.empty() && (before.back() == U' ' || before.back() == 0xA0 || before.back() == 0x202F))
            before.pop_back();
        // The character before the number must be ':' or the full-width colon U+FF1A.
        EXPECT_TRUE(!before.empty() && (before.back() == U':' || before.back() == 0xFF1A))
            << key << " \"" << text << "\" does not read \"label: count\"";
        for (int n : {0, 1, 2, 5, 21, 22}) {
            std::string shown = text;
            shown.replace(at, std::string(mark).size(), std::to_string(n));
            const std::u32string after = Utf32(shown.substr(at + std::to_string(n).size()));
            // What follows the number is punctuation, a bracket or the end: no noun to agree with n.
            const bool fits = after.empty() || after[0] == U';' || after[0] == U')' || after[0] == U'.' ||
                              after[0] == 0xFF08 || after[0] == 0x3002 || after.rfind(U" (", 0) == 0 ||
                              after.rfind(U"\u00A0;", 0) == 0;
            EXPECT_TRUE(fits) << key << " for " << n << ": \"" << shown << "\"";
        }
    }
}

// One word per concept: the words each file used before for a frame, a clip,
// the check or the alarm mode, beside the settled ones, are gone.
TEST_P(LanguageFile, UsesOneTermPerConcept) {
    // Substrings, so "immagin" catches both immagine and immagini; every one of the sixteen files
    // needs an entry, or the ASSERT below fails.
    const std::map<std::string, std::vector<std::string>> retired = {
        {"english.ini", {"picture", "image", "sensor", "out mode", "verify watermark"}},
        {"french.ini", {"capteur", "contrôle du filigrane", "passé", "mode absence"}},
        {"spanish.ini", {"video", "imagen", "imágenes", "sensor", "número de cámara"}},
        {"italian.ini", {"immagin", "sensore", "riportato", "questa clip"}},
        {"portuguese.ini", {"imagem", "imagens", "sensor", "gravar", "gravando", "sendo gravado", "foi gravado em:"}},
        {"german.ini", {"sensor", "gehe zu zeit."}},
        {"dutch.ini", {"sensor", "framekop", "door de watermerkcontrole"}},
        {"danish.ini", {"sensor"}},
        {"swedish.ini", {"sensor", "bilder", "bilden", "bildhuvud"}},
        {"polish.ini", {"obraz", "czujnik", "sprawdzaj"}},
        {"czech.ini", {"senzor", "obráz"}},
        {"turkish.ini", {"sensör", "denetim", "görüntü", "kayıt yeri", "dışarı modu"}},
        {"russian.ini", {"изображени", "датчик", "клип", "неполон"}},
        {"chinese.ini", {"剪辑", "画面", "传感器", "水印检查"}},
        {"japanese.ini", {"画像", "検査", "センサー"}},
        {"korean.ini", {"화면", "이미지", "센서"}},
    };
    // Words that only contain a retired one: "full screen", an interlaced field.
    const std::map<std::string, std::vector<std::string>> allowed = {
        {"korean.ini", {"전체 화면"}},
        {"polish.ini", {"półobraz"}},
    };
    const auto words = retired.find(GetParam().file);
    ASSERT_NE(words, retired.end());
    const auto kept = allowed.find(GetParam().file);
    ForEachValue([&](const std::string& section, const std::string& key, const std::string& value) {
        // Autonyms and the licence line are names, not terms, and are skipped.
        if (IsLanguageItem(section, key) || key == "ID_INFO_LGPL_LICENSE") return;
        // ASCII, Latin-1 and Cyrillic capitals as small letters, enough for these words.
        std::u32string s = Utf32(value);
        // The same folding as Mnemonic, so retired words written in small letters match
        // capitalised texts.
        for (char32_t& c : s) {
            if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
            if (InRange(c, 0x00C0, 0x00DE) && c != 0x00D7) c += 0x20;
            if (InRange(c, 0x0410, 0x042F)) c += 0x20;
        }
        // Runs only for files with allowed phrases; each pass erases one occurrence of each, and
        // passes repeat until none is found, so "전체 화면" is gone before "화면" is searched for.
        for (size_t at; kept != allowed.end();) {
            bool found = false;
            for (const std::string& phrase : kept->second)
                if ((at = s.find(Utf32(phrase))) != std::u32string::npos) {
                    s.erase(at, Utf32(phrase).size());
                    found = true;
                }
            if (!found) break;
        }
        for (const std::string& word : words->second)
            EXPECT_EQ(s.find(Utf32(word)), std::u32string::npos) << section << "/" << key << " \"" << value
                                                                 << "\" uses \"" << word << "\"";
    });
}

// French sets a no-break space before ":", ";", "?" and "!"; Chinese and
// Japanese use the full-width colon only.
TEST_P(LanguageFile, PunctuationFollowsTheLanguage) {
    const std::string file = GetParam().file;
    ForEachValue([&](const std::string& section, const std::string& key, const std::string& value) {
        const std::u32string s = Utf32(value);
        for (size_t i = 0; i < s.size(); ++i) {
            const char32_t c = s[i];
            // A ratio such as "1:1" is not punctuation.
            if (c == U':' && i > 0 && i + 1 < s.size() && InRange(s[i - 1], U'0', U'9') && InRange(s[i + 1], U'0', U'9'))
                continue;
            if (file == "french.ini" && (c == U':' || c == U';' || c == U'?' || c == U'!')) {
                // A ':' followed by '/', as in a URL, needs no space before it.
                const bool url = c == U':' && i + 1 < s.size() && s[i + 1] == U'/';
                // The character before must be a no-break space U+00A0 or a narrow one U+202F; a
                // plain space fails.
                EXPECT_TRUE(url || (i > 0 && (s[i - 1] == 0xA0 || s[i - 1] == 0x202F)))
                    << section << "/" << key << " \"" << value << "\": no no-break space before '"
                    << static_cast<char>(c) << "'";
            }
            // Any ASCII colon left after the ratio exception fails in Japanese and Chinese.
            if ((file == "japanese.ini" || file == "chinese.ini") && c == U':')
                ADD_FAILURE() << section << "/" << key << " \"" << value << "\" has an ASCII colon";
        }
    });
}

// Dialog titles made from menu items lose the whole mnemonic and the dots.
TEST_P(LanguageFile, MenuItemsMakeCleanDialogTitles) {
    for (const auto& [key, value] : ini_.sections["MENU"]) {
        // The title must keep no '&', no empty "()" left by a "(&G)" marker, no trailing "..." and
        // must not end up empty.
        const std::string title = DialogTitle(value);
        EXPECT_EQ(title.find('&'), std::string::npos) << key << " \"" << title << "\"";
        EXPECT_EQ(title.find("()"), std::string::npos) << key << " \"" << title << "\"";
        EXPECT_FALSE(title.size() >= 3 && title.compare(title.size() - 3, 3, "...") == 0) << key;
        EXPECT_FALSE(title.empty()) << key;
    }
}

TEST(LangTable, DialogTitleDropsMnemonicsAndDots) {
    // "(&G)" goes whole, a trailing "..." or "…" goes, "&&" becomes one '&', and a lone "&" at the
    // end is dropped with "(" kept.
    const std::pair<std::string, std::string> cases[] = {
        {"&Go to time...", "Go to time"},       {"時刻へ移動(&G)...", "時刻へ移動"},
        {"I&r a fecha y hora...", "Ir a fecha y hora"}, {"导出片段(&E)...", "导出片段"},
        {"Save &as\xE2\x80\xA6", "Save as"},    {"Tom && Jerry", "Tom & Jerry"},
        {"(&", "("},                            {"", ""},
    };
    for (const auto& [menu, title] : cases) EXPECT_EQ(DialogTitle(menu), title) << menu;
}

// The files of non-Latin scripts really hold their script: nearly every text
// (all but names such as "ATM/POS" or "OK") has letters of it.
TEST(LangTable, NonLatinFilesHoldTheirScript) {
    struct Case {
        const char* file;
        bool (*script)(char32_t);
    };
    // Japanese counts a text as in its script with kana or Han; Chinese only with Han.
    const Case cases[] = {
        {"japanese.ini", [](char32_t c) { return IsKana(c) || IsHan(c); }},
        {"chinese.ini", IsHan},
        {"korean.ini", IsHangul},
        {"russian.ini", IsCyrillic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        int total = 0, inScript = 0, withKana = 0, withHangul = 0;
        for (const auto& [section, values] : LoadIni(c.file).sections) {
            for (const auto& [key, value] : values) {
                if (IsLanguageItem(section, key)) continue;
                const std::u32string s = Utf32(value);
                ++total;
                // Each any_of adds 1 when the text holds at least one such character.
                inScript += std::any_of(s.begin(), s.end(), c.script);
                withKana += std::any_of(s.begin(), s.end(), IsKana);
                withHangul += std::any_of(s.begin(), s.end(), IsHangul);
            }
        }
        ASSERT_GT(total, 0);
        // At least 85 percent: 200 texts need 170 in the script.
        EXPECT_GE(inScript * 100, total * 85) << inScript << " of " << total << " texts in the script";
        // Kana tell Japanese from Chinese; Chinese has neither kana nor hangul.
        if (std::string(c.file) == "japanese.ini") {
            // More than half of the Japanese texts must contain kana, since Han alone would also
            // pass for Chinese.
            EXPECT_GT(withKana * 2, total) << "Japanese texts without kana";
        }
        if (std::string(c.file) == "chinese.ini") {
            EXPECT_EQ(withKana + withHangul, 0) << "kana or hangul in Chinese";
        }
    }
}

// The test name takes the file name up to its dot, giving names such as
// lang/LanguageFile.IsTranslated/german.
INSTANTIATE_TEST_SUITE_P(lang, LanguageFile, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& p) {
                             std::string name = p.param.file;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
