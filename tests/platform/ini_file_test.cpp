// CIniFile: the lookup rules on a table of small files, the 260-character
// cut, re-reading after an edit, and files that must give defaults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ini_file.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("ini_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_ini.SetPath((m_dir / "lang.ini").string());
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Write(const std::string& text)
    {
        std::ofstream(m_ini.Path(), std::ios::binary | std::ios::trunc) << text;
    }
    std::filesystem::path m_dir;
    CIniFile m_ini;
};

struct LookupCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected; // nullptr: the default
};

TEST_F(IniFileTest, LookupRules)
{
    const LookupCase cases[] = {
        {"[MAIN]\nTITLE2=Player\n", "MAIN", "TITLE2", "Player"},
        {"[main]\ntitle2=Player\n", "Main", "Title2", "Player"},                  // case-insensitive
        {"[ MAIN ]\n  TITLE2  =   Player One \t\r\n", "MAIN", "TITLE2", "Player One"}, // trimmed
        {"[MAIN]\nTITLE2=\" quoted \"\n", "MAIN", "TITLE2", " quoted "},           // quotes removed
        {"[MAIN]\nTITLE2='x'\n", "MAIN", "TITLE2", "x"},
        {"[MAIN]\nTITLE2=\"half\n", "MAIN", "TITLE2", "\"half"},                   // unmatched quote kept
        {"[MAIN]\nTITLE2=\n", "MAIN", "TITLE2", ""},                               // present but empty
        {"[MAIN]\nTITLE2=a=b\n", "MAIN", "TITLE2", "a=b"},                         // first '=' splits
        {"[MAIN]\n;TITLE2=c\n#TITLE2=d\nTITLE2=e\n", "MAIN", "TITLE2", "e"},       // comments
        {"[MAIN]\r\nTITLE2=crlf\r\n", "MAIN", "TITLE2", "crlf"},
        {"\xEF\xBB\xBF[MAIN]\nTITLE2=bom\n", "MAIN", "TITLE2", "bom"},
        {"[MAIN]\nTITLE2=no newline", "MAIN", "TITLE2", "no newline"},
        {"[MAIN]\nTITLE2=first\nTITLE2=second\n", "MAIN", "TITLE2", "first"},
        {"[MODE]\nNORMAL=x\n[MAIN]\nOTHER=y\n", "MAIN", "NORMAL", nullptr},        // key of another section
        {"TITLE2=outside\n[MAIN]\n", "MAIN", "TITLE2", nullptr},                   // before any section
        {"[MAIN\nTITLE2=x\n", "MAIN", "TITLE2", nullptr},                           // broken header
        {"[MAIN]\nTITLE2 x\n", "MAIN", "TITLE2", nullptr},                          // no '='
        {"[MAIN]\nÉTÉ=été\n", "MAIN", "ÉTÉ", "été"},                                // UTF-8 names
        {"", "MAIN", "TITLE2", nullptr},
    };
    for (const auto& c : cases) {
        const std::string expected = c.expected ? c.expected : "<def>";
        Write(c.text);
        EXPECT_EQ(m_ini.GetString(c.section, c.key, "<def>"), expected) << c.text;
        CIniFile memory;
        memory.SetText(c.text);
        EXPECT_EQ(memory.GetString(c.section, c.key, "<def>"), expected) << "in memory: " << c.text;
    }
}

TEST_F(IniFileTest, TextInMemoryUntilTheNextPath)
{
    Write("[A]\nk=file\n");
    CIniFile ini;
    EXPECT_EQ(ini.GetString("A", "k", "def"), "def");  // neither text nor path
    ini.SetPath(m_ini.Path());
    ini.SetText("[A]\nk=memory\n");
    EXPECT_EQ(ini.GetString("A", "k", "def"), "memory");
    ini.SetPath(m_ini.Path());
    EXPECT_EQ(ini.GetString("A", "k", "def"), "file");
    // The file's size limit holds for text too.
    ini.SetText("[A]\nk=big\n" + std::string(CIniFile::kMaxFileBytes, ';'));
    EXPECT_EQ(ini.GetString("A", "k", "def"), "def");
}

TEST_F(IniFileTest, LongValuesAreCutToCharactersNotBytes)
{
    Write("[A]\nascii=" + std::string(300, 'x') + "\n");
    EXPECT_EQ(m_ini.GetString("A", "ascii", ""), std::string(260, 'x'));

    // Two-, three- and four-byte characters: 260 of them survive whole.
    for (const std::string ch : {"é", "日", "😀"}) {
        std::string value;
        for (int i = 0; i < 300; ++i)
            value += ch;
        Write("[A]\nwide=\"" + value + "\"\n");
        std::string expected;
        for (int i = 0; i < 260; ++i)
            expected += ch;
        EXPECT_EQ(m_ini.GetString("A", "wide", ""), expected) << ch;
    }
}

TEST_F(IniFileTest, EveryLookupReadsTheFileAgain)
{
    Write("[MAIN]\nTITLE2=old\n");
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "old");
    Write("[MAIN]\nTITLE2=new\n");
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "new");
    std::filesystem::remove(m_ini.Path());
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "d");
}

TEST_F(IniFileTest, UnusableFilesGiveDefaults)
{
    CIniFile none;
    EXPECT_EQ(none.GetString("MAIN", "TITLE2", "d"), "d");
    none.SetPath(m_dir.string()); // a folder
    EXPECT_EQ(none.GetString("MAIN", "TITLE2", "d"), "d");

    // Over the size limit: defaults, even for a key at the very start.
    Write("[MAIN]\nTITLE2=x\n" + std::string(CIniFile::kMaxFileBytes, 'y'));
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "d");

    // A line of nearly a megabyte without a newline at the end: read, and cut.
    Write("[MAIN]\nTITLE2=" + std::string(CIniFile::kMaxFileBytes - 20, 'z'));
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), std::string(260, 'z'));

    // Binary junk, with NULs and stray high bytes.
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 37) & 0xFF);
    Write(junk + "\n[MAIN]\nTITLE2=\x80\xff\n");
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "\x80\xff");
    Write(junk);
    EXPECT_EQ(m_ini.GetString("MAIN", "TITLE2", "d"), "d");
}

} // namespace
