// The contexts side of StoreLog.
#include "tarq/store/log/StoreLogContexts.h"

namespace tarq {

DltContext TARQ_DEVICE{};
DltContext TARQ_DEVICE_IMPL{};
DltContext TARQ_SCHEMA{};
DltContext TARQ_SQL_HELPER{};
DltContext QLMLIBDEV{};

} // namespace tarq
