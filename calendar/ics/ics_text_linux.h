// Texts taken from calendar files, made safe to hand on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `bytes` as valid UTF-8: every byte that does not start a well-formed sequence becomes U+FFFD.
// The result is cut at a character boundary to at most `limit` bytes.
std::string validText(std::string_view bytes, size_t limit);
