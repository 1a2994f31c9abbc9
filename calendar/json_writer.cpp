#include "json_writer.h"

#include <algorithm>
#include <string_view>

#include "utf8.h"

namespace {

// How `c` is written inside a JSON string; empty when it stands as it is. The solidus is
// escaped as the platform's JSON writer escapes it.
std::string_view escapeOf(char c, char (&control)[6]) {
  static constexpr char hex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '/':
      return "\\/";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20) return {};
      std::string_view code = "\\u00";
      std::copy(code.begin(), code.end(), control);
      control[4] = hex[byte >> 4];
      control[5] = hex[byte & 0xF];
      return {control, 6};
  }
}

void writeString(std::string_view raw, std::string& out) {
  // Most texts are ASCII: valid as they stand, and written without a copy.
  std::string repaired;
  std::string_view text = raw;
  if (!isASCII(raw)) text = repaired = validUTF8(raw);
  out += '"';
  // Runs of bytes that need no escape are copied whole.
  char control[6];
  std::size_t run = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string_view escape = escapeOf(text[at], control);
    if (escape.empty()) continue;
    out.append(text.substr(run, at - run)).append(escape);
    run = at + 1;
  }
  out.append(text.substr(run));
  out += '"';
}

void writeValue(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        writeString(key, out);
        out += ':';
        writeValue(member, out);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        writeValue(element, out);
      }
      out += ']';
      break;
    }
    case Json::value_t::string:
      writeString(value.get_ref<const std::string&>(), out);
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      break;
    default:
      // The response holds only texts, booleans, whole numbers, arrays and objects.
      out += "null";
      break;
  }
}

}  // namespace

std::string writeJSON(const Json& value) {
  std::string out;
  writeValue(value, out);
  return out;
}
