/*
 * Finds and replaces ill-formed UTF-8 in one forward walk. The sign of the length that
 * utf8SequenceAt reports tells validUTF8 whether to copy or replace, and its size is never zero,
 * so each step moves on and the walk ends.
 */
#include "utf8.h"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the sequence that `lead` starts and the range its second byte must lie in;
// length 0 for a byte that cannot start a sequence.
struct SequenceShape {
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

SequenceShape shapeOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};  // no overlong forms
  if (lead == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  // E0 and ED lie in this range too, so their narrower second-byte ranges must be tested first.
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

}  // namespace

long utf8SequenceAt(std::string_view text, std::size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  SequenceShape shape = shapeOf(lead);
  if (shape.length == 0) return -1;
  for (std::size_t i = 1; i < shape.length; ++i) {
    // Text that ends early: a final E2 82 gives -2, and both bytes become one replacement.
    if (at + i >= text.size()) return -static_cast<long>(i);
    auto byte = static_cast<unsigned char>(text[at + i]);
    unsigned char low = i == 1 ? shape.low : 0x80;
    unsigned char high = i == 1 ? shape.high : 0xBF;
    // The byte that does not fit is left uncounted, as it may start a sequence itself: E2 41 gives
    // -1 and the 41 is kept.
    if (byte < low || byte > high) return -static_cast<long>(i);
  }
  return static_cast<long>(shape.length);
}

bool isASCII(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string validUTF8(std::string_view text) {
  if (isASCII(text)) return std::string(text);
  std::string result;
  // Only a starting size: one bad byte becomes three, so the result may outgrow it.
  result.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    long length = utf8SequenceAt(text, at);
    if (length > 0) {
      result.append(text.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      result.append(replacement);
      at += static_cast<std::size_t>(-length);
    }
  }
  return result;
}
