#pragma once

// The element of the head unit's own Bluetooth properties.

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vyn {

// The head unit's own Bluetooth properties, one element named "okta". Writes of the user
// interface show the requested value at once and ask the Bluetooth application or the
// connection manager for the change; their answers, passed on by the phone-connection
// server's handlers, set the value that holds. The owning resource's lock guards every field.
class VynPhoneElementProperty : public kelp::BraxElement {
public:
    static const std::string KEY_BLUETOOTHSTATE;
    static const std::string KEY_BLUETOOTHDISCOVERABLEMODE;
    static const std::string KEY_BLUETOOTHLIMITEDDISCOVERABLETIMER;
    static const std::string KEY_DISCOVERYDURATION;
    static const std::string KEY_FACTORYRESETSTATUS;
    static const std::string KEY_FRIENDLYNAME;
    static const std::string KEY_SINGLEDEVICECOEXMODE;
    static const std::string KEY_AUTOMATICRECONNECTSTATUS;
    static const std::string KEY_AUTOMATICRECONNECTCONF;
    static const std::string KEY_BLUETOOTHDISCOVERABILITYCONFIGURATION;
    static const std::string KEY_BLUETOOTHSTATECONFIGURATION;
    static const std::string KEY_SUPPORTEDSERVICESTYPES;
    static const std::string KEY_ECALLISACTIVE;

    // Bluetooth state codes (their words: getBluetoothState).
    enum : int32_t {
        kStateOff = 0,
        kStateOn = 1,
        kStateNotFunctional = 2,
        kStateSwitchingOn = 3,
        kStateSwitchingOff = 4,
        kStateDiagnosisNotAllowed = 5,
        kStateExternalSwitchOnRequested = 11,
        kStateOffEmergencyCall = 15,
        kStateExternalOobPairingRequest = 16,
    };
    // Discoverable-mode codes.
    static constexpr uint8_t kModeNonDiscoverable = 0;
    static constexpr uint8_t kModeGeneralDiscoverable = 3;
    static constexpr uint8_t kModeLimitedDiscoverable = 19;

    VynPhoneElementProperty(kelp::BraxObject* parent, int32_t bluetoothState, uint8_t discoverableMode);

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The limited-discoverable count-down. A positive timer counts down in steps of 1000, one
    // step per second, from the moment it was written: a step that leaves exactly 1900 shows
    // "limitedDiscoverable"; one that leaves exactly 0 shows "nonDiscoverable" and ends the
    // count-down, which also ends once the remainder is no longer above the steps taken. The
    // count-down is never run in a serialisation (that would hold the lock and the client for
    // seconds): its state is computed from the whole seconds elapsed since the write, so it
    // changes neither the timer nor the mode held. Answers the word shown after `elapsedSeconds`,
    // or nothing while the count-down has shown none (the held mode is shown).
    static std::optional<std::string> countdownWord(int32_t timer, int64_t elapsedSeconds);
    // The time source of the count-down; the monotonic clock unless a test puts its own.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The state code of a state that the Bluetooth application reports.
    static int32_t stateOfReport(int32_t reported);

    std::string getBluetoothState() const;
    std::string getBluetoothDiscoveryMode() const;
    static std::string getBluetoothDiscoveryModeLimit();
    static std::string getBluetoothDiscoveryModeNon();
    int32_t getDiscoveryDuration() const;
    int32_t getBluetoothLimitedDiscoverableTimer() const;
    static std::string getFactoryResetStatus();
    std::string singleDeviceCoexMode() const;
    std::string getAutoReconnectStatus() const;
    std::vector<std::string> getAutoReconnectConf() const;
    std::vector<std::string> getSupportedServicesTypes() const;

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Checks every key of the body before it applies any (a refused body changes and sends
    // nothing); throws kelp::BraxBadRequestException.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    int32_t m_bluetoothState;
    uint8_t m_discoverableMode;
    std::string m_friendlyName;
    uint8_t m_singleDeviceCoexMode = 0;
    uint8_t m_autoReconnectConf = 1;
    uint8_t m_autoReconnectStatus = 0;
    std::vector<uint8_t> m_supportedServiceTypes;
    std::vector<std::string> m_supportedBtServices;
    int32_t m_limitedDiscoverableTimer = 0;
    // When the timer was last written: the start of its count-down.
    std::chrono::steady_clock::time_point m_countdownStart;

    static const int32_t m_discoveryDuration;

private:
    // The mode word that toJSON writes: the count-down's word, when it has shown one.
    std::string shownDiscoveryMode() const;

    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
};

} // namespace vyn
