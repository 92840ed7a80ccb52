// Makes a queued record and copies its payload into it within the payload limit.

#include "vynd/common/QueueMsg.h"

#include "vynd/common/VynLog.h"

#include <cstring>

namespace vyn {

QueueMsg::QueueMsg(int32_t type_, int32_t subtype_, const void* payload, int32_t length, eTechnology technology_)
    : type(type_), subtype(subtype_), technology(technology_)
{
    setBuf(payload, length);
}

bool QueueMsg::setBuf(const void* payload, int32_t length)
{
    len = 0;
    if (length < 0 || static_cast<std::size_t>(length) > kQueuePayloadSize) {
        VYN_LOG(kLogError, "[VYN][Queue] ERROR: data larger than buffer size");
        return false;
    }
    if (length > 0 && payload != nullptr) {
        std::memcpy(data, payload, static_cast<std::size_t>(length));
        len = length;
    }
    return true;
}

} // namespace vyn
