#pragma once
// The small types that QlmUtil's operations take and return.

#include <cstdint>

// Which client of a projection technology a readiness question is about.
enum CLIENT_CATEGORY_e : uint32_t {
    CLIENT_CATEGORY_APP = 0,
    CLIENT_CATEGORY_CORE = 1,
    CLIENT_CATEGORY_BOTH = 2
};

// The reports that make up the reconnect pre-conditions: a client that has
// registered, or the end of the USB detector's start-up scan.
enum PREPARED_ITEM_t : uint32_t {
    PREPAREDITEM_ANDROIDAUTO = 0,
    PREPAREDITEM_CARPLAY = 1,
    PREPAREDITEM_MIRRORLINK = 2,
    PREPAREDITEM_CARLIFE = 3,
    PREPAREDITEM_HICAR = 4,
    PREPAREDITEM_APP_ANDROIDAUTO = 5,
    PREPAREDITEM_APP_CARPLAY = 6,
    PREPAREDITEM_APP_MIRRORLINK = 7,
    PREPAREDITEM_APP_CARLIFE = 8,
    PREPAREDITEM_APP_HICAR = 9,
    PREPAREDITEM_APP_IPOD = 10,
    PREPAREDITEM_USB = 11
};

// Whether a device-list notice still waits for the clients' confirmation.
enum LOGIC_STATUS_TYPE : uint32_t {
    LSTATUS_READY = 0,
    LSTATUS_LIST_UPDATING = 1
};
