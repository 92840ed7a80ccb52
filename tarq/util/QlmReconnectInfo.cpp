// One reconnect action and its outcome.
#include "tarq/util/QlmReconnectInfo.h"

namespace {

// N is deduced from the array, so the bound follows the table's length. For actions, 14 gives
// "(RECACT_MAX)" and 15 gives "". The result is never null and points to static text that the
// caller must not free.
template <size_t N, typename E>
const char* nameFromTable(const char* const (&table)[N], E value)
{
    const auto index = static_cast<size_t>(value);
    return index < N ? table[index] : "";
}

// Position is the enumerator's value, so entries must keep the order of RECONNECT_ACTION_e; one
// inserted in the middle of only one of them shifts every later name.
const char* const kActionNames[] = {
    "(RECACT_START)",
    "(RECACT_START_BOOT_ON)",
    "(RECACT_START_LAST_CONNECTED)",
    "(RECACT_START_BT_LINKLOSS)",
    "(RECACT_START_WL_DISCON)",
    "(RECACT_START_WL_CONN_FAILED)",
    "(RECACT_STOP)",
    "(RECACT_START_ONE)",
    "(RECACT_START_ONE_FROM_APP)",
    "(RECACT_START_ONE_HFP_FOR_FRX)",
    "(RECACT_START_ONE_ON_CCC)",
    "(RECACT_START_ONE_BY_SPP)",
    "(RECACT_ENABLE)",
    "(RECACT_DISABLE)",
    "(RECACT_MAX)",
};

const char* const kTypeNames[] = {
    "(RECTYPE_ALL)",
    "(RECTYPE_ONCE)",
    "(RECTYPE_ONCE_CCC)",
    "(RECTYPE_REPEAT)",
    "(RECTYPE_MAX)",
};

// Indexed by RECONNECT_INFO_e in the same way, with RECINFO_MAX as the last named value.
const char* const kInfoNames[] = {
    "(RECINFO_ACTION)",
    "(RECINFO_ITER_COUNT)",
    "(RECINFO_LAST_TRIED_POSITION)",
    "(RECINFO_PRESET_DEVICE_ID)",
    "(RECINFO_PRESET_TECHNOLOGY)",
    "(RECINFO_DEVICE_ID)",
    "(RECINFO_TECHNOLOGY)",
    "(RECINFO_TECHNOLOGY_MINOR)",
    "(RECINFO_FORCED_FINISH)",
    "(RECINFO_STOP_CONDITION)",
    "(RECINFO_RESULT)",
    "(RECINFO_SUSPENDED)",
    "(RECINFO_MAX)",
};

} // namespace

const char* getReconnectActionName(RECONNECT_ACTION_e action)
{
    return nameFromTable(kActionNames, action);
}

const char* getReconnectTypeName(RECONNECT_TYPE_e type)
{
    return nameFromTable(kTypeNames, type);
}

const char* getReconnectInfoName(RECONNECT_INFO_e info)
{
    return nameFromTable(kInfoNames, info);
}
