// The response object, authorization names and the way the answer leaves the program.
#pragma once

#include <string>
#include <string_view>

#include "json_writer.h"

// The authorization name of a store status value: "notDetermined" 0, "restricted" 1,
// "denied" 2, "full" 3, "writeOnly" 4 (on systems before macOS 14: "denied"); any other value
// gives "denied".
std::string authorizationName(long status);

// The authorization name of the store's status, read afresh on every call.
std::string currentAuthorization();

// Whether the current authorization name is "full", the only one that allows reading.
bool canReadEvents();

// A response object with the four keys "ok", "authorization", "calendars" and "events".
Json response(bool ok, const std::string& authorization, Json calendars, Json events);

// The failure response: "ok" false, the given (or current) authorization name, the message as
// "error", and empty "calendars" and "events".
Json failure(std::string_view message, const std::string& authorization);
Json failure(std::string_view message);

// Writes the response object's JSON text to standard output in one go, nothing after it.
// A closed standard output is ignored: the program still ends with exit status 0.
void emit(const Json& response);

// Everything on standard input up to its end; what was read before a read error, if one occurs.
std::string readStandardInput();
