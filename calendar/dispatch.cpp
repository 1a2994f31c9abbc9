/*
 * Turns request text into one response: answerRequest decodes it and opens the store before
 * dispatch picks a command, so undecodable input returns a failure with the store never opened.
 */
#include "dispatch.h"

#include "access.h"
#include "events.h"
#include "listing.h"
#include "response.h"
#include "store.h"

Json dispatch(const Request& request) {
  if (request.cmd == "status") return statusCommand();
  if (request.cmd == "request") return requestCommand();
  if (request.cmd == "events") return eventsCommand(request);
  return failure("Unknown request.");
}

Json answerRequest(std::string_view input) {
  std::optional<Request> request = decodeRequest(input);
  if (!request) return failure("Could not read the request.");
  // Every request that decodes opens the store, whatever its command.
  openStore();
  return dispatch(*request);
}
