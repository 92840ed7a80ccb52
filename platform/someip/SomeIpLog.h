#pragma once

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

// The stand-in's own lines go to the trace library with the text tag "[ara::com]".
#define SOMEIP_LOG(level, format, ...) \
    zq_log_print(__FILE__, __func__, __LINE__, level, 0, 0, "[ara::com] " format, ##__VA_ARGS__)
