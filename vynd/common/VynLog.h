#pragma once

// The projection service's log lines, through the trace library under its channel.

#include "platform/plumex/plumex.h"

// Every line of the projection service goes to the trace library with the service's channel
// and subchannel. Levels used: 32 and 64 for detail, 128 for information, 160 for errors.
namespace vyn {

constexpr int kLogChannel = 2048;
constexpr int kLogSubchannel = 0;

constexpr int kLogVerbose = 32;
constexpr int kLogDebug = 64;
constexpr int kLogInfo = 128;
constexpr int kLogError = 160;

} // namespace vyn

#define VYN_LOG(level, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, (level), ::vyn::kLogChannel, ::vyn::kLogSubchannel, __VA_ARGS__)
