// The request that the host sends: one JSON object on standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The decoded request. Absent and null keys give absent fields.
struct Request {
  std::string cmd;
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::vector<std::string>> calendarIds;
};

// Decodes the request text: one JSON object with a string "cmd", optional string "start" and
// "end", and an optional array of strings "calendarIds"; other keys are ignored and, when a key
// occurs more than once, its last occurrence counts. Any other input (empty, not JSON, invalid
// UTF-8, another top-level type, a field of the wrong type) gives none. Never throws; the
// nesting depth of ignored values costs no stack.
std::optional<Request> decodeRequest(std::string_view input);
