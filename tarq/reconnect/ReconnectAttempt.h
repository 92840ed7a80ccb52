#pragma once
// What a reconnection attempt is asked to do beside its device and technology, each part named
// at the call: `ProjectionAttempt().Once().Dedicated()` where a row of bare flags said nothing.

#include "common/OptionsRecord.h"

// An attempt of a projection technology (CarPlay, Android Auto, MirrorLink, CarLife, HiCar).
struct ProjectionAttempt {
    bool fromApp = false;    // the user asked for it in the app: the request says so to the peer
    bool onceTry = false;    // one device's own attempt, not a step of a pass (only logged)
    bool dedicated = false;  // the asked variant (wired or wireless) only, never the other

    constexpr ProjectionAttempt FromApp(bool _fromApp = true) const
    {
        return options::with(*this, &ProjectionAttempt::fromApp, _fromApp);
    }
    constexpr ProjectionAttempt Once() const
    {
        return options::with(*this, &ProjectionAttempt::onceTry, true);
    }
    constexpr ProjectionAttempt Dedicated(bool _dedicated = true) const
    {
        return options::with(*this, &ProjectionAttempt::dedicated, _dedicated);
    }
};

// An attempt of the Bluetooth technologies.
struct BluetoothAttempt {
    bool dedicated = false;         // the asked technology only, not the device's list of them
    int iterCount = 0;              // the pass it belongs to (0: none)
    bool fromBluetooth = false;     // the Bluetooth application asked for it
    bool exitOnAnyOneFail = false;  // the list was to end at its first failure (only logged)

    constexpr BluetoothAttempt Dedicated() const
    {
        return options::with(*this, &BluetoothAttempt::dedicated, true);
    }
    constexpr BluetoothAttempt InPass(int _iterCount) const
    {
        return options::with(*this, &BluetoothAttempt::iterCount, _iterCount);
    }
    constexpr BluetoothAttempt FromBluetooth() const
    {
        return options::with(*this, &BluetoothAttempt::fromBluetooth, true);
    }
    constexpr BluetoothAttempt ExitOnAnyOneFail() const
    {
        return options::with(*this, &BluetoothAttempt::exitOnAnyOneFail, true);
    }
};
