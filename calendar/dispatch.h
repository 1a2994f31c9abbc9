// From the request text to the response object.
#pragma once

#include <string_view>

#include "json_writer.h"
#include "request.h"

// Runs the command of a decoded request: "status", "request" or "events", compared exactly;
// any other text gives the failure "Unknown request.".
Json dispatch(const Request& request);

// Decodes the input ("Could not read the request." when it does not decode), opens the store
// and dispatches. Always gives one response object.
Json answerRequest(std::string_view input);
