#pragma once

// The dispatch of the queued records to the handler of their queue type on the manager thread.

#include "vynd/common/QueueMsg.h"

#include <cstdint>
#include <functional>

namespace vyn::core {

// What the manager thread calls for a queued record of one queue type: the subtype, the
// record's payload bytes (each operation knows its payload's size from its subtype) and the
// record's technology.
using QueueHandler = std::function<void(int32_t subtype, const char* payload, const eTechnology& technology)>;

// The handler table by queue type. A handler installs itself once when its service starts; an
// empty handler leaves the type without one. Types outside 0 to kQueueTypeCount - 1 are refused.
bool setQueueHandler(int32_t type, QueueHandler handler);

// Hands one record taken from the queue to the handler of its type. A superseded record and a
// record of an unknown type are dropped silently; a record of a type without a handler is
// dropped with one log line. An exception from the handler is logged; only that record is lost.
void dispatchQueueMsg(const QueueMsg& msg);

// The smartphone-integration server is made on first use, not at start-up: its routes install
// how it is made, and the diagnosis coding that enables a projection technology makes it.
void setProjectionServerMaker(std::function<void()> make);
// Makes the server where it does not exist yet; nothing without a maker.
void makeProjectionServer();

// Takes records with `take` and dispatches each, in order, until `take` fails.
void runEventLoop(const std::function<bool(QueueMsg&)>& take);

} // namespace vyn::core
