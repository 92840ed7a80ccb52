#pragma once
// Makes the reconnector of one attempt.

#include <functional>

#include "common/Technology.h"
#include "tarq/runtime/event/MessageNumbers.h"

class QlmReconnector;

// The reconnector class that serves an attempt.
enum class ReconnectorKind { None, CarPlay, AndroidAuto, MirrorLink, CarLife, HiCar, Bluetooth };

// The projection reconnector of a technology; None for a technology without one.
ReconnectorKind reconnectorKindOf(TECHNOLOGY_e _technology);

// The technology reconnector of a kind (CarPlay, Android Auto, ..., Bluetooth); null for None.
QlmReconnector* makeTechnologyReconnector(ReconnectorKind _kind, QLM_MSG_REC_e _msg);

// Makes the reconnector of one attempt: the technology reconnector of the kind, or what a
// registered maker makes instead (tests register scripted reconnectors here).
class QlmReconnectorFactory {
public:
    using Maker = std::function<QlmReconnector*(ReconnectorKind, QLM_MSG_REC_e)>;

    // A new reconnector owned by the caller; null when the maker makes none.
    static QlmReconnector* create(ReconnectorKind _kind, QLM_MSG_REC_e _msg);
    // Replaces the technology reconnectors; an empty maker restores them.
    static void setMaker(Maker _maker);
};
