// UTF-8 clean-up of texts that come from outside (the store, the request).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many bytes from `at` (inside `text`) form one well-formed UTF-8 sequence, or, when the
// bytes there are ill-formed, the negated length of their maximal subpart (at least one byte).
long utf8SequenceAt(std::string_view text, std::size_t at);

// Whether every byte of `text` is below 0x80: such text is valid UTF-8, one character per byte.
bool isASCII(std::string_view text);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (the Unicode recommendation). Valid text comes back unchanged.
std::string validUTF8(std::string_view text);
