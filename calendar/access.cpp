#include "access.h"

#include <atomic>
#include <memory>

#include "listing.h"
#include "response.h"

namespace {

// Shared by the waiter and the completion: whichever lets go last frees it, so a completion
// that arrives after the waiter gave up still writes into live memory.
struct WaitState {
  std::atomic<bool> granted{false};
  std::atomic<bool> answered{false};
};

}  // namespace

std::chrono::steady_clock::time_point steadyNow() {
  return std::chrono::steady_clock::now();
}

bool pump(const StartOperation& start, const WaitClock& now, const WaitSlice& slice) {
  auto state = std::make_shared<WaitState>();
  start([state](bool granted) {
    // The flag is stored before the answer is marked, so a waiter that sees the answer sees
    // the flag too.
    state->granted.store(granted, std::memory_order_relaxed);
    state->answered.store(true, std::memory_order_release);
  });
  const auto deadline = now() + accessDeadline;
  for (;;) {
    if (state->answered.load(std::memory_order_acquire)) break;
    slice(accessSlice);
    if (now() > deadline) break;
  }
  return state->granted.load(std::memory_order_relaxed);
}

std::string requestAccess(const WaitClock& now, const WaitSlice& slice) {
  // Whatever the completion says, the answer is the status that holds after the wait.
  pump([](std::function<void(bool)> completion) { requestStoreAccess(std::move(completion)); }, now,
       slice);
  return currentAuthorization();
}

Json requestCommand(const WaitClock& now, const WaitSlice& slice) {
  std::string name = requestAccess(now, slice);
  bool full = name == "full";
  return response(full, name, full ? listCalendars() : Json::array(), Json::array());
}
