#pragma once
// How the known list merges two records of one phone, each part named at the call
// (`DeviceMerge().UpdatingDeviceId()`).

// How two records of one phone are merged.
struct DeviceMerge {
    bool onlyWifiData = false;                      // only the Wi-Fi data is taken over
    bool updateDeviceId = false;                    // the merged record keeps the source's id
    bool syncLastConnectedBetweenHfpAndCP = false;  // hands-free and CarPlay share the last-connected mark

    constexpr DeviceMerge OnlyWifiData(bool _onlyWifiData = true) const
    {
        DeviceMerge options = *this;
        options.onlyWifiData = _onlyWifiData;
        return options;
    }

    constexpr DeviceMerge UpdatingDeviceId(bool _updateDeviceId = true) const
    {
        DeviceMerge options = *this;
        options.updateDeviceId = _updateDeviceId;
        return options;
    }

    constexpr DeviceMerge SyncingLastConnected(bool _syncLastConnectedBetweenHfpAndCP = true) const
    {
        DeviceMerge options = *this;
        options.syncLastConnectedBetweenHfpAndCP = _syncLastConnectedBetweenHfpAndCP;
        return options;
    }
};
