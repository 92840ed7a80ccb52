#pragma once
// How the known list merges two records of one phone, each part named at the call
// (`DeviceMerge().UpdatingDeviceId()`).

#include "common/OptionsRecord.h"

// How two records of one phone are merged.
struct DeviceMerge {
    bool onlyWifiData = false;                      // only the Wi-Fi data is taken over
    bool updateDeviceId = false;                    // the merged record keeps the source's id
    bool syncLastConnectedBetweenHfpAndCP = false;  // hands-free and CarPlay share the last-connected mark

    constexpr DeviceMerge OnlyWifiData(bool _onlyWifiData = true) const
    {
        return options::with(*this, &DeviceMerge::onlyWifiData, _onlyWifiData);
    }

    constexpr DeviceMerge UpdatingDeviceId(bool _updateDeviceId = true) const
    {
        return options::with(*this, &DeviceMerge::updateDeviceId, _updateDeviceId);
    }

    constexpr DeviceMerge SyncingLastConnected(bool _syncLastConnectedBetweenHfpAndCP = true) const
    {
        return options::with(*this, &DeviceMerge::syncLastConnectedBetweenHfpAndCP, _syncLastConnectedBetweenHfpAndCP);
    }
};
