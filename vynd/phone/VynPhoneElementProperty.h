#pragma once

#include "common/VynPackets.h"
#include "platform/brax/core/BraxElement.h"

#include <cstdint>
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

    static const int32_t m_discoveryDuration;
};

} // namespace vyn
