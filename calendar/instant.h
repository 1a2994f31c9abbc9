// Instants: points in time with no zone of their own, kept to the millisecond.
#pragma once

#include <chrono>

using Instant = std::chrono::sys_time<std::chrono::milliseconds>;
