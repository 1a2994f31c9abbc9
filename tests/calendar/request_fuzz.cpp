// Fuzzing the request decoder: no input may crash it, and every text it decodes must come out
// of the JSON writer as valid JSON that reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_writer.h"
#include "request.h"

namespace {

void checkWritten(const std::string& text) {
  std::string written = writeJSON(Json(text));
  nlohmann::json read = nlohmann::json::parse(written, nullptr, false);
  // Decoded texts are valid UTF-8, so they must come back unchanged.
  if (read.is_discarded() || read.get<std::string>() != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<Request> request = decodeRequest(input);
  if (!request) return 0;
  checkWritten(request->cmd);
  if (request->start) checkWritten(*request->start);
  if (request->end) checkWritten(*request->end);
  if (request->calendarIds) {
    for (const std::string& id : *request->calendarIds) checkWritten(id);
  }
  return 0;
}
