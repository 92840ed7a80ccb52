#pragma once

// The log line of a failed client operation, by the kind of exception, with the operation's own
// texts (each with one %s for the exception's text).

#include <string>

namespace vyn::client {

struct FailureTexts {
    const char* brax;       // the service library's exceptions
    const char* poco;       // the JSON and network library's; null: logged with `standard`
    const char* standard;   // any other standard exception
    const char* unknown;    // anything else (no %s)
};

// Logs the exception being handled; call only inside a catch block.
void logCaughtFailure(const FailureTexts& texts);
// The same for work that runs on a thread of its own, named by `what`
// ("[VYN][Client] <what> [exception] : <text>").
void logCaughtFailureOf(const std::string& what);

} // namespace vyn::client
