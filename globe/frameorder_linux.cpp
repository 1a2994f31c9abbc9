#include "globe/frameorder_linux.h"

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "globe/keyframes_linux.h"

namespace globe {
namespace {

struct Frame {
  std::vector<input_event> records;  // the last one is its SYN_REPORT
  std::uint64_t serial;              // queueing order, for frames stamped alike
};

struct Queue {
  std::deque<Frame> frames;
  std::vector<input_event> rest;  // the frame still being read
};

std::map<int, Queue> queues;
std::uint64_t lastSerial = 0;
std::vector<int> unplugged;  // since the last feedQueued, in the order they went

// True when `a` was made before `b`, or at the same time but queued first.
bool before(const Frame& a, const Frame& b) {
  const input_event& x = a.records.back();
  const input_event& y = b.records.back();
  if (x.input_event_sec != y.input_event_sec) return x.input_event_sec < y.input_event_sec;
  if (x.input_event_usec != y.input_event_usec) return x.input_event_usec < y.input_event_usec;
  return a.serial < b.serial;
}

// The keyboard whose first queued frame is the earliest, or the end when nothing is queued.
std::map<int, Queue>::iterator earliest() {
  auto found = queues.end();
  for (auto at = queues.begin(); at != queues.end(); ++at) {
    const std::deque<Frame>& frames = at->second.frames;
    if (!frames.empty() &&
        (found == queues.end() || before(frames.front(), found->second.frames.front())))
      found = at;
  }
  return found;
}

}  // namespace

void queueRecord(int device, const input_event& record) {
  Queue& queue = queues[device];
  queue.rest.push_back(record);
  if (record.type != EV_SYN || record.code != SYN_REPORT) return;
  queue.frames.push_back({std::move(queue.rest), ++lastSerial});
  queue.rest.clear();
}

void feedQueued() {
  for (auto next = earliest(); next != queues.end(); next = earliest()) {
    Frame frame = std::move(next->second.frames.front());
    next->second.frames.pop_front();
    // The sinks only print: `queues` stays as it is while the frame is fed.
    for (const input_event& record : frame.records) feedRecord(next->first, record);
  }
  // A hang-up has no time stamp of its own; it was noticed after every frame read so far.
  std::vector<int> gone;
  gone.swap(unplugged);
  for (int device : gone) {
    queues.erase(device);
    dropKeyboard(device);
  }
}

void unplugKeyboard(int device) {
  auto found = queues.find(device);
  if (found != queues.end()) found->second.rest.clear();
  unplugged.push_back(device);
}

}  // namespace globe
