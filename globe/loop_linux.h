// The main thread's poll loop on Linux, shared by the Linux platform files.
#pragma once

namespace globe {

// Called on the main loop when `fd` is ready; `revents` as poll reports it.
using FdHandler = void (*)(int fd, short revents);

// Serves `fd` on the main loop from now on (input readiness, hang-up and errors). Replaces an
// earlier handler of the same fd. False when it cannot be added.
bool watchFd(int fd, FdHandler handler);

// Called at the end of every loop turn, after the handlers of all the fds that were ready.
using TurnEndHandler = void (*)();

// Makes `handler` the one turn-end handler (null: none).
void setTurnEndHandler(TurnEndHandler handler);

// Stops serving `fd`; its handler is not called again, also within the current loop turn.
// An fd that is not watched is ignored. Does not close the fd.
void unwatchFd(int fd);

// Called with true just before the loop waits in poll, and with false as soon as it woke.
using WaitHandler = void (*)(bool waiting);

// Makes `handler` the one wait handler (null: none).
void setWaitHandler(WaitHandler handler);

// Makes runMainLoop return at the end of the current turn (at once when called before it runs).
void endMainLoop();

}  // namespace globe
