#pragma once

#include <functional>

#include "common/Technology.h"
#include "tarq/runtime/event/MessageNumbers.h"

class QlmReconnector;

// The reconnector class that serves an attempt.
enum class ReconnectorKind { None, CarPlay, AndroidAuto, MirrorLink, CarLife, HiCar, Bluetooth };

// The projection reconnector of a technology; None for a technology without one.
ReconnectorKind reconnectorKindOf(TECHNOLOGY_e _technology);

// Makes the reconnector of one attempt. The technology reconnectors register their maker
// here, so that the reconnect manager depends only on the reconnector base; tests register
// scripted reconnectors the same way.
class QlmReconnectorFactory {
public:
    using Maker = std::function<QlmReconnector*(ReconnectorKind, QLM_MSG_REC_e)>;

    // A new reconnector owned by the caller; null when no maker is registered or it makes none.
    static QlmReconnector* create(ReconnectorKind _kind, QLM_MSG_REC_e _msg);
    static void setMaker(Maker _maker);
};
