#include "request.h"

#include <exception>

#include <nlohmann/json.hpp>

namespace {

using Sax = nlohmann::json_sax<nlohmann::json>;

// What the last occurrence of a key held.
enum class Presence { absent, present, wrongType };

enum class Field { other, cmd, start, end, calendarIds };

Field fieldNamed(const std::string& key) {
  if (key == "cmd") return Field::cmd;
  if (key == "start") return Field::start;
  if (key == "end") return Field::end;
  if (key == "calendarIds") return Field::calendarIds;
  return Field::other;
}

// The kinds of JSON value that the decoding rules tell apart.
enum class Kind { null, string, array, other };

// Reads the request from the parser's events, without building a document: values below the
// top-level object's own keys are only counted through, so any nesting depth is cheap.
// nlohmann's SAX parser keeps its own nesting on the heap.
struct RequestReader final : Sax {
  std::size_t depth = 0;  // containers open around the next value
  bool sawObject = false;
  Field field = Field::other;  // the key whose value comes next, at depth 1
  bool readingIds = false;     // inside the "calendarIds" array, at depth 2
  Presence cmd = Presence::absent, start = Presence::absent, end = Presence::absent,
           calendarIds = Presence::absent;
  Request request;

  // What a value of `kind` means for the current key: null is absence; "calendarIds" takes an
  // array, every other key a string.
  Presence presenceOf(Kind kind) const {
    if (kind == Kind::null) return Presence::absent;
    bool fits = field == Field::calendarIds ? kind == Kind::array : kind == Kind::string;
    return fits ? Presence::present : Presence::wrongType;
  }

  // A value at depth 1 sets the field of its key; a later occurrence of the key replaces it.
  void setField(Kind kind, std::string* text) {
    Presence presence = presenceOf(kind);
    switch (field) {
      case Field::cmd:
        cmd = presence == Presence::absent ? Presence::wrongType : presence;  // null is no text
        if (text) request.cmd = std::move(*text);
        break;
      case Field::start:
        start = presence;
        request.start = text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
        break;
      case Field::end:
        end = presence;
        request.end = text ? std::optional<std::string>(std::move(*text)) : std::nullopt;
        break;
      case Field::calendarIds:
        calendarIds = presence;
        request.calendarIds.reset();
        if (presence == Presence::present) request.calendarIds.emplace();
        break;
      case Field::other:
        break;
    }
  }

  bool value(Kind kind, std::string* text) {
    if (depth == 0) return false;  // the top level must be an object
    if (depth == 1) setField(kind, text);
    if (depth == 2 && readingIds) {
      if (kind == Kind::string)
        request.calendarIds->push_back(std::move(*text));
      else
        calendarIds = Presence::wrongType;
    }
    return true;
  }

  bool openContainer(Kind kind) {
    if (depth == 0) {
      if (kind != Kind::other) return false;
      sawObject = true;
    } else if (depth == 1) {
      setField(kind, nullptr);
      readingIds = kind == Kind::array && field == Field::calendarIds;
    } else if (depth == 2 && readingIds) {
      calendarIds = Presence::wrongType;
    }
    ++depth;
    return true;
  }

  bool closeContainer() {
    --depth;
    if (depth == 1) readingIds = false;
    return true;
  }

  bool null() override { return value(Kind::null, nullptr); }
  bool boolean(bool) override { return value(Kind::other, nullptr); }
  bool number_integer(number_integer_t) override { return value(Kind::other, nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::other, nullptr); }
  bool number_float(number_float_t, const string_t&) override {
    return value(Kind::other, nullptr);
  }
  bool string(string_t& text) override { return value(Kind::string, &text); }
  bool binary(binary_t&) override { return value(Kind::other, nullptr); }
  bool start_object(std::size_t) override { return openContainer(Kind::other); }
  bool end_object() override { return closeContainer(); }
  bool start_array(std::size_t) override { return openContainer(Kind::array); }
  bool end_array() override { return closeContainer(); }
  bool key(string_t& name) override {
    if (depth == 1) field = fieldNamed(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

}  // namespace

std::optional<Request> decodeRequest(std::string_view input) {
  // The parser takes a NUL byte for the end of the input; in JSON text it is never valid.
  if (input.find('\0') != std::string_view::npos) return std::nullopt;
  RequestReader reader;
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(input.data(), input.data() + input.size(), &reader);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!parsed || !reader.sawObject) return std::nullopt;
  if (reader.cmd != Presence::present || reader.start == Presence::wrongType ||
      reader.end == Presence::wrongType || reader.calendarIds == Presence::wrongType)
    return std::nullopt;
  return std::move(reader.request);
}
