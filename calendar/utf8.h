// UTF-8 clean-up of texts that come from outside (the store, the request).
#pragma once

#include <string>
#include <string_view>

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per maximal
// ill-formed subpart (the Unicode recommendation). Valid text comes back unchanged.
std::string validUTF8(std::string_view text);
