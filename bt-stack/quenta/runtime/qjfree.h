#pragma once

// Freeing an optional buffer: one that was never taken is no fault, so it is not handed to the
// heap, which warns of every free of NULL as a sign of a caller's slip.

#include <quenta/qjosal_heap.h>

namespace quenta {

inline void freeOptional(void* buffer)
{
    if (buffer != nullptr) {
        QJOSAL_Free(buffer);
    }
}

} // namespace quenta
