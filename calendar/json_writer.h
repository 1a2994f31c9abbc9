// JSON text of the response object, written the way the macOS JSON writer writes it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// A JSON value; objects keep their keys in the order in which they were added.
using Json = nlohmann::ordered_json;

// Compact JSON text of `value`: no white space between tokens, "/" written as "\/", the
// control characters as \b \f \n \r \t or \u00xx, other characters as raw UTF-8. Bytes of a text
// that are not valid UTF-8 are written as U+FFFD, so the result is always valid JSON. No line
// feed follows. Cannot fail.
std::string writeJSON(const Json& value);
