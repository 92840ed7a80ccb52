#pragma once

// Status codes of the iAP2 libraries (0 is success).
enum {
    kIAP2BadArgumentErr = -6705,
    kIAP2NotHandledErr = -6714,
    kIAP2NotFoundErr = -6727,
    kIAP2NoMemoryErr = -6728,
    kIAP2BufferTooSmallErr = -6743,
    kIAP2SendFailedErr = -6747,
    kIAP2RangeErr = -6751,
    kIAP2BadSocketErr = -6755,
};
