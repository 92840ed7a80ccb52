#pragma once

#include "platform/plumex/LogCapture.h"

#include <mutex>

namespace plumex::detail {

// The line mutex of the trace library; it also guards the list of live captures.
std::mutex& lineMutex();
void attachCapture(LogCapture* capture);
void detachCapture(LogCapture* capture);

} // namespace plumex::detail
