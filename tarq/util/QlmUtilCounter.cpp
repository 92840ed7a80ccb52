// Saturating event counters owned by the callers.
#include "tarq/util/QlmUtil.h"

#include <climits>

std::mutex QlmUtil::mMutexForCountChange;

void QlmUtil::changeCount(const char* _method, unsigned char& _count, int _delta)
{
    // Held from before the first line to after the last, whichever counter
    // it is: the read, the change and both lines of one call stay together.
    std::lock_guard<std::mutex> lock(mMutexForCountChange);
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "_count:", _count);
    if (_delta > 0 && _count == UCHAR_MAX) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_WARN, _method, "@@@ WARN. ", "_count reached to UINT8_MAX. Do not more!");
    } else if (_delta < 0 && _count == 0) {
        TARQ_LOG_AS(QLM_UTIL, DLT_LOG_WARN, _method, "@@@ WARN. ", "_count reached to MIN. Do not more!");
    } else if (_delta == 0) {
        _count = 0;
    } else {
        _count = static_cast<unsigned char>(_count + _delta);
    }
    TARQ_LOG_AS(QLM_UTIL, DLT_LOG_DEBUG, _method, "After:", _count);
}

void QlmUtil::increaseCount(unsigned char& _count)
{
    changeCount(__func__, _count, 1);
}

void QlmUtil::decreaseCount(unsigned char& _count)
{
    changeCount(__func__, _count, -1);
}

void QlmUtil::resetCount(unsigned char& _count)
{
    changeCount(__func__, _count, 0);
}
