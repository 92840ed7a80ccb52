#pragma once
// Thrown inside a pass of a stopped event handler.

#include <exception>

// Thrown inside a pass of a stopped event handler; it ends the pass and
// leaves the queued events where they are.
class exceptionStopEvent : public std::exception {
public:
    const char* what() const noexcept override { return "StopEvtHdlr!"; }
};
