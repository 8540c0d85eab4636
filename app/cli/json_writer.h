// A small JSON writer for the headless tool's --json output: one object,
// keys in the order written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    JsonWriter& Key(const std::string& key);
    JsonWriter& String(const std::string& value);
    JsonWriter& Int(int64_t value);
    JsonWriter& Null();
    JsonWriter& Bool(bool value);
    JsonWriter& IntArray(const std::vector<uint32_t>& values);

    JsonWriter& Field(const std::string& key, const std::string& value) { return Key(key).String(value); }
    JsonWriter& Field(const std::string& key, int64_t value) { return Key(key).Int(value); }

    // The finished object, with a trailing newline.
    std::string Finish() const { return "{" + m_body + "}\n"; }

private:
    std::string m_body;
};

// Escapes a byte string for a JSON string literal (control and non-ASCII
// bytes become \u00XX).
std::string JsonEscape(const std::string& s);
