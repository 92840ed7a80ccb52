#pragma once

// The SSE module's log through the trace library.

#include "platform/plumex/plumex.h"

// The SSE module logs through the trace library on context 512/512: information 128, errors 192.
constexpr int kSseLogInfo = 128;
constexpr int kSseLogError = 192;
constexpr int kSseLogContext = 512;

#define SSELOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, kSseLogContext, kSseLogContext, format, ##__VA_ARGS__)
