// The headless tool's JSON in tests: parsed with nlohmann-json, so output
// that does not parse fails the test.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The JSON text's value (an empty object when it does not parse).
inline nlohmann::ordered_json ParseCliJson(const std::string& text)
{
    auto j = nlohmann::ordered_json::parse(text, nullptr, false);
    return j.is_discarded() ? nlohmann::ordered_json::object() : j;
}

// A top-level value of a JSON object, written as "12", "\"PAL\"", "[3, 5]",
// "null", or "<missing>" when the key is absent or the text does not parse.
inline std::string JsonField(const std::string& text, const std::string& key)
{
    const auto j = ParseCliJson(text);
    if (!j.is_object() || !j.contains(key))
        return "<missing>";
    const auto& v = j[key];
    if (!v.is_array())
        return v.dump();
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? ", " : "") + v[i].dump();
    return out + "]";
}
