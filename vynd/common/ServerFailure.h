#pragma once
// The log line of a failed server operation (a resource's handler, the event dispatch, the PCM
// server): the one catch ladder of vynd's server side, and the texts that its handlers share.

#include "vynd/common/CaughtFailure.h"

namespace vyn {

extern const char* const kServerFailure;         // "[VYN][Server][exception] : %s "
extern const char* const kServerUnknownFailure;  // "[VYN][Server] Unknow excpetion occur!"

// Logs the exception being handled: a standard exception with `standard` (one %s for its
// what()), anything else with `unknown`. Call only inside a catch block.
void logCaughtServerFailure(const char* standard = kServerFailure, const char* unknown = kServerUnknownFailure);

} // namespace vyn
