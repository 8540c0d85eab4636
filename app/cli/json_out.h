// The headless tool's JSON: objects keep their keys in the order written;
// what is unknown is null. Text that is not UTF-8 (paths, bank names) is
// written with U+FFFD in place of the bad bytes.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// value, or null when it is not known.
template <typename T>
Json OrNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}
inline Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// The JSON text on one line.
inline std::string JsonText(const Json& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Prints the JSON text and a newline on stdout.
inline void PrintJson(const Json& j) { std::printf("%s\n", JsonText(j).c_str()); }
