#pragma once
// What a handler's step is asked to do beside its device and technology, each part named at the
// call (`DisconnectDone().LastConnectedOff().FromController()`), where a row of bare flags was.

#include "common/OptionsRecord.h"

// What checkReconnectCondition checks beside the reconnection's own state.
struct ReconnectChecks {
    bool lastConnected = true;        // the technology (or its other variant) was the last connected
    bool sameDeviceExclusion = true;  // nothing that excludes it runs on the same phone

    constexpr ReconnectChecks LastConnected(bool _lastConnected = true) const
    {
        return options::with(*this, &ReconnectChecks::lastConnected, _lastConnected);
    }

    constexpr ReconnectChecks SameDeviceExclusion(bool _sameDeviceExclusion = true) const
    {
        return options::with(*this, &ReconnectChecks::sameDeviceExclusion, _sameDeviceExclusion);
    }
};

// A single-device reconnection's marks for the reconnect manager.
struct ReconnectOneOptions {
    bool fromBtTurnOn = false;           // asked because Bluetooth was switched on
    bool allowCarplayOnMaxSlot = false;  // CarPlay may take the last telephony slot

    constexpr ReconnectOneOptions FromBtTurnOn() const
    {
        return options::with(*this, &ReconnectOneOptions::fromBtTurnOn, true);
    }

    constexpr ReconnectOneOptions AllowingCarplayOnMaxSlot(bool _allowCarplayOnMaxSlot = true) const
    {
        return options::with(*this, &ReconnectOneOptions::allowCarplayOnMaxSlot, _allowCarplayOnMaxSlot);
    }
};

// How a disconnect that a request asked for ends.
struct DisconnectDone {
    bool lastConnectedOff = false;  // the technology is no longer the last connected
    bool skipRequestDone = false;   // the request's answer is left to the caller
    bool fromController = false;    // the controller asked, not a client

    constexpr DisconnectDone LastConnectedOff(bool _lastConnectedOff = true) const
    {
        return options::with(*this, &DisconnectDone::lastConnectedOff, _lastConnectedOff);
    }

    constexpr DisconnectDone SkippingRequestDone(bool _skipRequestDone = true) const
    {
        return options::with(*this, &DisconnectDone::skipRequestDone, _skipRequestDone);
    }

    constexpr DisconnectDone FromController(bool _fromController = true) const
    {
        return options::with(*this, &DisconnectDone::fromController, _fromController);
    }
};

// How an Android Auto wireless connect starts.
struct AaWirelessConnect {
    bool withHfp = false;     // hands-free is connected first where it is not
    bool userSwitch = false;  // the user switched to the phone

    constexpr AaWirelessConnect WithHfp(bool _withHfp = true) const
    {
        return options::with(*this, &AaWirelessConnect::withHfp, _withHfp);
    }

    constexpr AaWirelessConnect ByUserSwitch(bool _userSwitch = true) const
    {
        return options::with(*this, &AaWirelessConnect::userSwitch, _userSwitch);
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
        return options::with(*this, &ConnectFailure::roleSwitchDone, _roleSwitchDone);
    }

    constexpr ConnectFailure AaWaitingForUser(bool _aaWaitsForUser = true) const
    {
        return options::with(*this, &ConnectFailure::aaWaitsForUser, _aaWaitsForUser);
    }

    constexpr ConnectFailure IgnoringRequestDone(bool _ignoreRequestDone = true) const
    {
        return options::with(*this, &ConnectFailure::ignoreRequestDone, _ignoreRequestDone);
    }

    constexpr ConnectFailure RestoringConnection(bool _restoreConnection = true) const
    {
        return options::with(*this, &ConnectFailure::restoreConnection, _restoreConnection);
    }
};

// How a core's disconnect ends.
struct CoreDisconnect {
    bool preventNextReconnect = false;  // the reconnection does not take the technology up again
    bool restoreConnection = false;     // the connection before is brought back

    constexpr CoreDisconnect PreventingNextReconnect(bool _preventNextReconnect = true) const
    {
        return options::with(*this, &CoreDisconnect::preventNextReconnect, _preventNextReconnect);
    }

    constexpr CoreDisconnect RestoringConnection(bool _restoreConnection = true) const
    {
        return options::with(*this, &CoreDisconnect::restoreConnection, _restoreConnection);
    }
};

// Where a connect of a technology comes from.
struct ConnectOrigin {
    bool reconnect = false;                // the reconnection asked for it
    bool hmiConnectWithReconnect = false;  // the user's connect runs as a reconnection

    constexpr ConnectOrigin ByReconnect(bool _reconnect = true) const
    {
        return options::with(*this, &ConnectOrigin::reconnect, _reconnect);
    }

    constexpr ConnectOrigin HmiConnectWithReconnect(bool _hmiConnectWithReconnect = true) const
    {
        return options::with(*this, &ConnectOrigin::hmiConnectWithReconnect, _hmiConnectWithReconnect);
    }
};

// What the disconnect of the phone that a new one replaces in the last telephony slot answers:
// nothing, the request's done, or the factory-reset exchange's response.
enum class ReplaceAnswer { None, RequestDone, FrxResponse };
