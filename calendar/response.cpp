/*
 * Builds the answers as JSON and names the store's numeric status for them. Both failures are
 * built through response, so a failed answer keeps the four keys of a successful one and adds
 * "error".
 */
#include "response.h"

#include "store.h"

std::string authorizationName(long status) {
  switch (status) {
    case 0:
      return "notDetermined";
    case 1:
      return "restricted";
    case 2:
      return "denied";
    case 3:
      return "full";
    case 4:
      return systemIsMacOS14OrLater() ? "writeOnly" : "denied";
    default:
      return "denied";
  }
}

std::string currentAuthorization() {
  return authorizationName(authorizationStatus());
}

// Status 4 gives false on every system, since neither "writeOnly" nor "denied" equals "full".
bool canReadEvents() {
  return currentAuthorization() == "full";
}

Json response(bool ok, const std::string& authorization, Json calendars, Json events) {
  Json object = Json::object();
  object["ok"] = ok;
  object["authorization"] = authorization;
  object["calendars"] = std::move(calendars);
  object["events"] = std::move(events);
  return object;
}

Json failure(std::string_view message, const std::string& authorization) {
  Json object = response(false, authorization, Json::array(), Json::array());
  object["error"] = message;
  return object;
}

Json failure(std::string_view message) {
  return failure(message, currentAuthorization());
}
