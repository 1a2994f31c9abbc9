/*
 * Builds clean text piece by piece, each a whole UTF-8 sequence or a replacement character.
 */
#include "ics_text_linux.h"

#include <algorithm>

#include "utf8.h"

std::string validText(std::string_view bytes, size_t limit) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(std::min(bytes.size(), limit));
  for (size_t at = 0; at < bytes.size();) {
    long length = utf8SequenceAt(bytes, at);
    std::string_view piece =
        length > 0 ? bytes.substr(at, static_cast<size_t>(length)) : replacement;
    // A bad byte grows to three, so output is measured: two with limit 4 give one replacement.
    if (text.size() + piece.size() > limit) break;
    text.append(piece);
    at += length > 0 ? static_cast<size_t>(length) : 1;
  }
  return text;
}
