#pragma once
// Log context objects of the device store.

#include "tarq/runtime/log/DltTypes.h"

namespace tarq {

// The provider implementation and all its table objects share TARQ_DEVICE_IMPL; the first
// registration of an object is the one that counts.
extern DltContext TARQ_DEVICE;
extern DltContext TARQ_DEVICE_IMPL;
extern DltContext TARQ_SCHEMA;
extern DltContext TARQ_SQL_HELPER;
extern DltContext QLMLIBDEV;

} // namespace tarq
