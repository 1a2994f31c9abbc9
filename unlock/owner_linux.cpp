// Device-owner authentication through polkit. The action app.tremona.unlock (installed from
// app.tremona.unlock.policy) lets the owner of the active local session confirm with their own
// password or fingerprint, asked by the desktop's authentication agent. The agent shows the
// action's message, which carries the reason text: an unprivileged caller cannot replace it.
#include <polkit/polkit.h>
#include <pthread.h>
#include <unistd.h>

#include <string>

#include "owner.h"

struct OwnerContext {
  PolkitAuthority* authority = nullptr;  // null when the system bus cannot be reached
};

namespace {

constexpr const char* actionId = "app.tremona.unlock";

// GLib and GIO report trouble on standard error; this program speaks only through its exit
// status, so every message is dropped.
GLogWriterOutput dropLogEntry(GLogLevelFlags, const GLogField*, gsize, gpointer) {
  return G_LOG_WRITER_HANDLED;
}
void dropLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void dropText(const gchar*) {}

void silenceGlib() {
  g_log_set_writer_func(dropLogEntry, nullptr, nullptr);
  g_log_set_default_handler(dropLogMessage, nullptr);
  g_set_print_handler(dropText);
  g_set_printerr_handler(dropText);
}

bool actionInstalled(PolkitAuthority* authority) {
  GError* error = nullptr;
  GList* actions = polkit_authority_enumerate_actions_sync(authority, nullptr, &error);
  if (error) {
    g_error_free(error);
    return false;
  }
  bool found = false;
  for (GList* item = actions; item; item = item->next) {
    auto* action = static_cast<PolkitActionDescription*>(item->data);
    if (g_strcmp0(polkit_action_description_get_action_id(action), actionId) == 0) found = true;
  }
  g_list_free_full(actions, g_object_unref);
  return found;
}

struct Evaluation {
  PolkitAuthority* authority;
  OwnerReply reply;
};

// This process as polkit identifies it: process id, start time and user id together, so the
// answer cannot apply to another process that later reuses the id. A start time of 0 makes
// polkit read it from /proc.
PolkitSubject* thisProcess() {
  return polkit_unix_process_new_for_owner(getpid(), 0, static_cast<gint>(getuid()));
}

// Runs on a thread of its own: the check blocks while the agent asks the user, for as long as
// that takes. Everything is released before the reply, since the process may end right after.
void* evaluateOnWorker(void* data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  PolkitAuthority* authority = evaluation->authority;
  OwnerReply reply = evaluation->reply;
  delete evaluation;

  PolkitSubject* subject = thisProcess();
  GError* error = nullptr;
  PolkitAuthorizationResult* result = polkit_authority_check_authorization_sync(
      authority, subject, actionId, nullptr,
      POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION, nullptr, &error);
  long success = 0;
  if (result) {
    success = polkit_authorization_result_get_is_authorized(result);
    g_object_unref(result);
  }
  bool failed = error != nullptr;
  std::string errorText = failed ? error->message : "";
  if (failed) g_error_free(error);
  g_object_unref(subject);
  reply(success, failed ? errorText.c_str() : nullptr);
  return nullptr;
}

}  // namespace

OwnerContext* createOwnerContext() {
  silenceGlib();
  auto* context = new OwnerContext;
  GError* error = nullptr;
  context->authority = polkit_authority_get_sync(nullptr, &error);
  if (error) g_error_free(error);
  return context;
}

bool ownerAuthenticationAvailable(OwnerContext* context) {
  return context->authority && actionInstalled(context->authority);
}

void startOwnerEvaluation(OwnerContext* context, const std::string& /*reason*/, OwnerReply reply) {
  if (!context->authority) {
    reply(0, "no polkit authority");
    return;
  }
  auto* evaluation = new Evaluation{context->authority, reply};
  pthread_t worker;
  int failure = pthread_create(&worker, nullptr, evaluateOnWorker, evaluation);
  if (failure != 0) {
    delete evaluation;
    reply(0, "pthread_create failed");
    return;
  }
  pthread_detach(worker);
}
