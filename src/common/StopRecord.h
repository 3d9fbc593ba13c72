#pragma once
// The one record of a stop asked for, shared by the platforms' handlers. Only a
// lock-free atomic is touched, so it may be written from a signal handler.

namespace common::detail {

// Records the first stop; false when one was already recorded (the caller ends the process).
bool recordStop(int signal) noexcept;

}  // namespace common::detail
