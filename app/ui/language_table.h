// The Lang menu: command ids 32780..32796 (no 32792), their language-file
// keys and file names.
#pragma once

#include <cstring>
#include <string>
#include <utility>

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

// A menu item's text as a dialog title: without its mnemonic (the "(&G)" of
// the East Asian files, else the "&") and without the closing "...".
inline std::string DialogTitle(std::string text)
{
    for (size_t at = text.find("(&"); at != std::string::npos; at = text.find("(&", at)) {
        if (at + 3 < text.size() && text[at + 3] == ')')
            text.erase(at, 4);
        else
            ++at;
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += text[++i];
        else if (text[i] != '&')
            out += text[i];
    }
    auto trim = [](std::string& s) {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        while (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
    };
    trim(out);
    for (const char* tail : {"...", "\xE2\x80\xA6"}) {  // three dots or U+2026
        const size_t n = std::strlen(tail);
        if (out.size() >= n && out.compare(out.size() - n, n, tail) == 0)
            out.erase(out.size() - n);
    }
    trim(out);
    return out;
}

// The locale name of Qt's own translations for a Lang command id ("en" for
// English and for any other id).
inline const char* QtLocaleName(int id)
{
    static constexpr std::pair<int, const char*> kNames[] = {
        {32781, "ja"}, {32782, "ko"}, {32783, "zh_CN"}, {32784, "pt_BR"}, {32785, "es"}, {32786, "tr"},
        {32787, "ru"}, {32788, "it"}, {32789, "de"}, {32790, "pl"}, {32791, "fr"}, {32793, "nl"},
        {32794, "sv"}, {32795, "cs"}, {32796, "da"},
    };
    for (const auto& [entry, name] : kNames)
        if (entry == id)
            return name;
    return "en";
}
