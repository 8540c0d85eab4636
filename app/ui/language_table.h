// The Lang menu: command ids 32780..32796 (no 32792), their language-file
// keys and file names.
#pragma once

#include <string>

struct LANGUAGE_ENTRY {
    int id;
    const char* key;   // "MENU" key of the item's text
    const char* name;  // English name, the item's text without a language file
    const char* file;
};

inline constexpr LANGUAGE_ENTRY kLanguages[] = {
    {32780, "ENGLISH", "English", "english.ini"},          {32781, "JAPANESE", "Japanese", "japanese.ini"},
    {32782, "KOREAN", "Korean", "korean.ini"},             {32783, "CHINESE", "Chinese", "chinese.ini"},
    {32784, "PORTUGUESE", "Portuguese (Brazil)", "portuguese.ini"}, {32785, "SPANISH", "Spanish", "spanish.ini"},
    {32786, "TURKISH", "Turkish", "turkish.ini"},          {32787, "RUSSIAN", "Russian", "russian.ini"},
    {32788, "ITALIAN", "Italian", "italian.ini"},          {32789, "GERMAN", "German", "german.ini"},
    {32790, "POLISH", "Polish", "polish.ini"},             {32791, "FRENCH", "French", "french.ini"},
    {32793, "DUTCH", "Dutch", "dutch.ini"},                {32794, "SWEDISH", "Swedish", "swedish.ini"},
    {32795, "CZECH", "Czech", "czech.ini"},                {32796, "DANISH", "Danish", "danish.ini"},
};

// The language file of a Lang command id; "english.ini" for any other id.
inline std::string LanguageFile(int id)
{
    for (const LANGUAGE_ENTRY& e : kLanguages)
        if (e.id == id)
            return e.file;
    return "english.ini";
}
