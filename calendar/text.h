// Display texts: cleaning and counting by user-perceived characters (extended grapheme
// clusters).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The clean-up of every display text: an absent text counts as empty; ill-formed UTF-8 becomes
// U+FFFD; each character U+0000 to U+001F becomes one space; white space (categories Zs, Zl,
// Zp and U+0085) is removed from both ends; the result is cut to its first `limit` characters
// without trimming again.
std::string clip(const std::optional<std::string>& text, std::size_t limit);

// The longest prefix of valid UTF-8 `text` that holds at most `limit` characters.
std::string_view firstCharacters(std::string_view text, std::size_t limit);

// The number of characters of valid UTF-8 `text`.
std::size_t characterCount(std::string_view text);
