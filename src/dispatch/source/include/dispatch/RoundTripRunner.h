#pragma once
// A round trip run away from the send, so the send can read and compose the next
// submission while this one is on the wire. One at a time: start, then finish.
#include <string>

#include "gateway/Submission.h"

namespace dispatch {

class RoundTripRunner {
public:
    virtual ~RoundTripRunner() = default;
    // Sends the statements in one transaction (gateway::submitInOneTransaction) and returns at once.
    virtual void start(std::string statements) = 0;
    // True once the trip started last has its outcome; never waits.
    virtual bool ready() = 0;
    // Waits for that outcome and returns it.
    virtual gateway::RoundTrip finish() = 0;
};

}  // namespace dispatch
