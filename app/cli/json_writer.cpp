// JsonWriter.
#include "app/cli/json_writer.h"

#include <cstdio>

std::string JsonEscape(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

JsonWriter& JsonWriter::Key(const std::string& key)
{
    if (!m_body.empty())
        m_body += ", ";
    m_body += '"';
    m_body += JsonEscape(key);
    m_body += "\": ";
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& value)
{
    m_body += '"';
    m_body += JsonEscape(value);
    m_body += '"';
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value)
{
    m_body += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    m_body += "null";
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    m_body += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::IntArray(const std::vector<uint32_t>& values)
{
    m_body += "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            m_body += ", ";
        m_body += std::to_string(values[i]);
    }
    m_body += "]";
    return *this;
}
