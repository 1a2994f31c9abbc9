// Puts the records of several keyboards back in the order they were made. The main loop reads
// each ready keyboard until it has nothing more; after a stall of the main thread that is many
// frames per keyboard, and taken keyboard by keyboard they would reach the key-state machine
// out of order (fn down and up on one, the key struck between them on another: no chord).
// Main thread only; testable without devices.
#pragma once

#include <linux/input.h>

namespace globe {

// Holds back one record read from the keyboard `device` (as feedRecord takes it) until
// feedQueued.
void queueRecord(int device, const input_event& record);

// Feeds the complete frames queued so far (each ended by its SYN_REPORT) to feedRecord, those of
// all keyboards together in the order of their time stamps, each frame whole. Each keyboard's
// frames keep their own order; of frames stamped alike, the one queued first goes first. Records
// after a keyboard's last SYN_REPORT stay queued for the rest of their frame. Then forgets the
// keyboards unplugged since the previous call, in the order they went.
void feedQueued();

// The keyboard `device` is gone: its incomplete frame is forgotten at once; its complete frames
// are fed at the next feedQueued in order with the others, and only after all of that turn's
// frames is the keyboard itself forgotten (dropKeyboard, which releases its keys). So a hang-up
// noticed in the middle of a loop turn feeds nothing early: keyboards served after it in that
// turn are read before any frame goes. A number stays with its keyboard: a keyboard plugged in
// later gets another.
void unplugKeyboard(int device);

}  // namespace globe
