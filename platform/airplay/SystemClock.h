#pragma once

#include "platform/airplay/Clock.h"

namespace airplay {

// The monotonic clock with one timer thread, shared by the process and never destroyed.
std::shared_ptr<Clock> systemClock();

} // namespace airplay
