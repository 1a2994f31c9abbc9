#include "text.h"

#include <sys/types.h>

#include <utf8proc.h>

#include "utf8.h"

namespace {

// The code point at `at` and its length in bytes. Text that is not valid UTF-8 is read one
// byte at a time as U+FFFD, so that no input can stall the walk.
struct CodePoint {
  utf8proc_int32_t value;
  std::size_t length;
};

CodePoint codePointAt(std::string_view text, std::size_t at) {
  utf8proc_int32_t value = 0;
  utf8proc_ssize_t length =
      utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(&text[at]),
                       static_cast<utf8proc_ssize_t>(text.size() - at), &value);
  if (length <= 0) return {0xFFFD, 1};
  return {value, static_cast<std::size_t>(length)};
}

bool isWhiteSpace(utf8proc_int32_t value) {
  if (value == 0x85) return true;
  utf8proc_category_t category = utf8proc_category(value);
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// The text without white space at either end.
std::string_view trimmed(std::string_view text) {
  if (isASCII(text)) {
    // The only white space below U+0080 is the space: the controls are other characters.
    std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(' ') + 1 - begin);
  }
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    CodePoint point = codePointAt(text, at);
    if (!isWhiteSpace(point.value)) {
      if (begin == text.size()) begin = at;
      end = at + point.length;
    }
    at += point.length;
  }
  if (begin >= end) return {};
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view firstCharacters(std::string_view text, std::size_t limit) {
  // In ASCII only CR LF forms a character of two code points.
  if (isASCII(text) && text.find('\r') == std::string_view::npos) return text.substr(0, limit);
  std::size_t characters = 0;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  for (std::size_t at = 0; at < text.size();) {
    CodePoint point = codePointAt(text, at);
    bool startsCharacter =
        previous < 0 || utf8proc_grapheme_break_stateful(previous, point.value, &state);
    if (startsCharacter) {
      if (characters == limit) return text.substr(0, at);
      ++characters;
    }
    previous = point.value;
    at += point.length;
  }
  return text;
}

std::size_t characterCount(std::string_view text) {
  std::size_t characters = 0;
  utf8proc_int32_t state = 0;
  utf8proc_int32_t previous = -1;
  for (std::size_t at = 0; at < text.size();) {
    CodePoint point = codePointAt(text, at);
    if (previous < 0 || utf8proc_grapheme_break_stateful(previous, point.value, &state))
      ++characters;
    previous = point.value;
    at += point.length;
  }
  return characters;
}

std::string clip(const std::optional<std::string>& text, std::size_t limit) {
  if (!text) return {};
  std::string cleaned = validUTF8(*text);
  // Every C0 control character becomes a space of its own; a UTF-8 continuation or lead byte
  // is never below 0x20, so this cannot touch a multi-byte character.
  for (char& c : cleaned) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return std::string(firstCharacters(trimmed(cleaned), limit));
}
