#pragma once
// The log line of a failed client operation, by the kind of exception, with the operation's own
// texts (each with one %s for the exception's text): the one catch ladder of vynd's clients.

#include "vynd/common/CaughtFailure.h"

#include <string>

namespace vyn::client {

// The texts that many client operations log.
inline constexpr char kClientBraxFailure[] = "[VYN][Client][BraxClientException] : %s";
inline constexpr char kClientFailure[] = "[VYN][Client][exception] : %s";
// The same line as the factory-reset, notification, permission and display clients write it: with
// a space after the text.
inline constexpr char kClientFailureSpaced[] = "[VYN][Client][exception] : %s ";
inline constexpr char kClientUnknownFailure[] = "[VYN][Client] Unknow excpetion occur!";

struct FailureTexts {
    const char* brax;       // the service library's exceptions
    const char* poco;       // the JSON and network library's; null: logged with `standard`
    const char* standard;   // any other standard exception
    const char* unknown;    // anything else (no %s)
};

// Logs the exception being handled; call only inside a catch block.
void logCaughtFailure(const FailureTexts& texts);
// The same where only the service library's client exceptions take `brax`: its other exceptions
// are the JSON and network library's.
void logCaughtClientFailure(const FailureTexts& texts);
// The same for work that runs on a thread of its own, named by `what`
// ("[VYN][Client] <what> [exception] : <text>").
void logCaughtFailureOf(const std::string& what);

} // namespace vyn::client
