#pragma once
// Helpers shared by the files of the port state machine.

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/base/UMisc.h"

#include <cstddef>

namespace qlm::usb::port_detail {

inline const void* loggedPtr(const void* p) { return p; }

// The pause before a repeated accessory start or port reset: the device needs it to settle.
constexpr int kSettleMs = 1000;

inline void pause() { UClock::Get()->SleepMs(kSettleMs); }

template <std::size_t N, std::size_t M>
void copyField(char (&field)[N], const char (&text)[M])
{
    copyText(field, text, M);
}

} // namespace qlm::usb::port_detail
