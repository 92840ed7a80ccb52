#pragma once

// The CarLife service's log lines, through the trace library under its log context.

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

// Every line of the CarLife service goes to the trace library under the service's log context,
// with the source path of the unit that writes it.
namespace selkra {
constexpr int kLogContext = 2048;
} // namespace selkra

#define CARLIFE_LOG(source, level, ...) \
    zq_log_print(source, __func__, __LINE__, level, ::selkra::kLogContext, 0, __VA_ARGS__)
