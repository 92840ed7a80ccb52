#pragma once
// The USB device service's log context, levels and print call.

#include "platform/plumex/plumex.h"

namespace qlm::usb {

// Log context of the USB device service and the levels it writes at. Its lines carry no
// error or warning prefix: the level says it.
constexpr int kLogContext = 2816;
constexpr int kLogLife = 32;        // construction and destruction
constexpr int kLogDetail = 64;
constexpr int kLogNormal = 128;
constexpr int kLogUnexpected = 160;
constexpr int kLogFailure = 192;

} // namespace qlm::usb

#define ULOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, qlm::usb::kLogContext, 0, format, ##__VA_ARGS__)
