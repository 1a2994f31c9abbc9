#include "owner.h"

void evaluateOwner(OwnerContext* context, const std::string& reason, OwnerReply reply) {
  // LocalAuthentication throws on an empty reason instead of replying; no platform sees one.
  if (reason.empty()) {
    reply(0, "empty reason");
    return;
  }
  startOwnerEvaluation(context, reason, reply);
}
