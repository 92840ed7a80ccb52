#pragma once
// What a handler's step is asked to do beside its device and technology, each part named at the
// call (`DisconnectDone().LastConnectedOff().FromController()`), where a row of bare flags was.

// What checkReconnectCondition checks beside the reconnection's own state.
struct ReconnectChecks {
    bool lastConnected = true;        // the technology (or its other variant) was the last connected
    bool sameDeviceExclusion = true;  // nothing that excludes it runs on the same phone

    constexpr ReconnectChecks LastConnected(bool _lastConnected = true) const
    {
        ReconnectChecks options = *this;
        options.lastConnected = _lastConnected;
        return options;
    }

    constexpr ReconnectChecks SameDeviceExclusion(bool _sameDeviceExclusion = true) const
    {
        ReconnectChecks options = *this;
        options.sameDeviceExclusion = _sameDeviceExclusion;
        return options;
    }
};

// A single-device reconnection's marks for the reconnect manager.
struct ReconnectOneOptions {
    bool fromBtTurnOn = false;           // asked because Bluetooth was switched on
    bool allowCarplayOnMaxSlot = false;  // CarPlay may take the last telephony slot

    constexpr ReconnectOneOptions FromBtTurnOn() const
    {
        ReconnectOneOptions options = *this;
        options.fromBtTurnOn = true;
        return options;
    }

    constexpr ReconnectOneOptions AllowingCarplayOnMaxSlot(bool _allowCarplayOnMaxSlot = true) const
    {
        ReconnectOneOptions options = *this;
        options.allowCarplayOnMaxSlot = _allowCarplayOnMaxSlot;
        return options;
    }
};

// How a disconnect that a request asked for ends.
struct DisconnectDone {
    bool lastConnectedOff = false;  // the technology is no longer the last connected
    bool skipRequestDone = false;   // the request's answer is left to the caller
    bool fromController = false;    // the controller asked, not a client

    constexpr DisconnectDone LastConnectedOff(bool _lastConnectedOff = true) const
    {
        DisconnectDone options = *this;
        options.lastConnectedOff = _lastConnectedOff;
        return options;
    }

    constexpr DisconnectDone SkippingRequestDone(bool _skipRequestDone = true) const
    {
        DisconnectDone options = *this;
        options.skipRequestDone = _skipRequestDone;
        return options;
    }

    constexpr DisconnectDone FromController(bool _fromController = true) const
    {
        DisconnectDone options = *this;
        options.fromController = _fromController;
        return options;
    }
};

// How an Android Auto wireless connect starts.
struct AaWirelessConnect {
    bool withHfp = false;     // hands-free is connected first where it is not
    bool userSwitch = false;  // the user switched to the phone

    constexpr AaWirelessConnect WithHfp(bool _withHfp = true) const
    {
        AaWirelessConnect options = *this;
        options.withHfp = _withHfp;
        return options;
    }

    constexpr AaWirelessConnect ByUserSwitch(bool _userSwitch = true) const
    {
        AaWirelessConnect options = *this;
        options.userSwitch = _userSwitch;
        return options;
    }
};

// What a failed projection connect of a core involves.
struct ConnectFailure {
    bool roleSwitchDone = false;     // the USB role switch had been made
    bool aaWaitsForUser = false;     // Android Auto waited for the user's consent
    bool ignoreRequestDone = false;  // the request's answer is not sent
    bool restoreConnection = false;  // the connection before is brought back

    constexpr ConnectFailure RoleSwitchDone(bool _roleSwitchDone = true) const
    {
        ConnectFailure options = *this;
        options.roleSwitchDone = _roleSwitchDone;
        return options;
    }

    constexpr ConnectFailure AaWaitingForUser(bool _aaWaitsForUser = true) const
    {
        ConnectFailure options = *this;
        options.aaWaitsForUser = _aaWaitsForUser;
        return options;
    }

    constexpr ConnectFailure IgnoringRequestDone(bool _ignoreRequestDone = true) const
    {
        ConnectFailure options = *this;
        options.ignoreRequestDone = _ignoreRequestDone;
        return options;
    }

    constexpr ConnectFailure RestoringConnection(bool _restoreConnection = true) const
    {
        ConnectFailure options = *this;
        options.restoreConnection = _restoreConnection;
        return options;
    }
};

// How a core's disconnect ends.
struct CoreDisconnect {
    bool preventNextReconnect = false;  // the reconnection does not take the technology up again
    bool restoreConnection = false;     // the connection before is brought back

    constexpr CoreDisconnect PreventingNextReconnect(bool _preventNextReconnect = true) const
    {
        CoreDisconnect options = *this;
        options.preventNextReconnect = _preventNextReconnect;
        return options;
    }

    constexpr CoreDisconnect RestoringConnection(bool _restoreConnection = true) const
    {
        CoreDisconnect options = *this;
        options.restoreConnection = _restoreConnection;
        return options;
    }
};

// Where a connect of a technology comes from.
struct ConnectOrigin {
    bool reconnect = false;                // the reconnection asked for it
    bool hmiConnectWithReconnect = false;  // the user's connect runs as a reconnection

    constexpr ConnectOrigin ByReconnect(bool _reconnect = true) const
    {
        ConnectOrigin options = *this;
        options.reconnect = _reconnect;
        return options;
    }

    constexpr ConnectOrigin HmiConnectWithReconnect(bool _hmiConnectWithReconnect = true) const
    {
        ConnectOrigin options = *this;
        options.hmiConnectWithReconnect = _hmiConnectWithReconnect;
        return options;
    }
};

// What the disconnect of the phone that a new one replaces in the last telephony slot answers:
// nothing, the request's done, or the factory-reset exchange's response.
enum class ReplaceAnswer { None, RequestDone, FrxResponse };
