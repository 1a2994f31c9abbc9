/*
 * Turns arbitrary bytes into valid UTF-8 of bounded size, taking one sequence at a time from the
 * front.
 */
#include "ics_text_linux.h"

namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 (Unicode table 3-7).
size_t sequenceLength(std::string_view s) {
  auto at = [&s](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = at(0);
  if (c < 0x80) return 1;
  size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                  : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4
                                           : 0;
  if (length == 0 || s.size() < length) return 0;
  unsigned char low = 0x80, high = 0xBF;
  // Four lead bytes narrow the second byte's range: E0 80 would start an overlong form, ED A0 a
  // surrogate, F4 90 a value above U+10FFFF.
  if (c == 0xE0) low = 0xA0;
  if (c == 0xED) high = 0x9F;
  if (c == 0xF0) low = 0x90;
  if (c == 0xF4) high = 0x8F;
  if (at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string validText(std::string_view bytes, size_t limit) {
  std::string text;
  text.reserve(std::min(bytes.size(), limit));
  while (!bytes.empty()) {
    size_t length = sequenceLength(bytes);
    std::string_view piece = length ? bytes.substr(0, length) : std::string_view("\xEF\xBF\xBD");
    // The limit counts output bytes and never splits a piece: with limit 4, "ab€" gives "ab",
    // since 2 + 3 exceeds 4.
    if (text.size() + piece.size() > limit) break;
    text.append(piece);
    // Skipping one bad byte keeps a valid sequence right behind it.
    bytes.remove_prefix(length ? length : 1);
  }
  return text;
}
