#pragma once
// The phone-manager adaptor's copy of one known or discovered device. The daemon's frame
// adapter fills an array of them (made with array new) and hands it over with the device-list
// messages 30 and 31; the adaptor releases it with array delete. Copies copy every field.

#include <cstdint>
#include <string>

namespace qlm {

// Session-state bits of the per-technology state bytes.
constexpr uint8_t kSessionSupported = 0x02;
constexpr uint8_t kSessionConnecting = 0x04;
constexpr uint8_t kSessionConnected = 0x08;
constexpr uint8_t kSessionDisconnecting = 0x10;
// Added to a state byte when the technology is supported and its data use is confirmed.
constexpr uint8_t kSessionDataConfirmed = 0x80;

class IntenalDevice {
public:
    std::string wlanP2pMac;
    std::string wlanMac;
    std::string btDeviceClass;
    std::string btMac;
    std::string deviceName;
    std::string deviceId;   // key of every lookup (4 characters in practice)
    std::string productId;  // decimal text
    std::string vendorId;   // decimal text
    std::string version;    // decimal text
    uint8_t btLinkKey[16] = {};

    uint8_t serviceStateHFP = 0;
    uint8_t serviceStateMAP = 0;
    uint8_t serviceStateA2DP = 0;
    uint8_t serviceStateCPWL = 0;
    uint8_t serviceStateCPWired = 0;
    uint8_t serviceStateMLWL = 0;
    uint8_t serviceStateMLWired = 0;
    uint8_t serviceStateAAWL = 0;
    uint8_t serviceStateAAWired = 0;
    uint8_t serviceStateCLWL = 0;  // Android and iOS variants combined
    uint8_t serviceStateCLWired = 0;
    uint8_t serviceStateHCWL = 0;
    uint8_t serviceStateHCWired = 0;
    uint8_t serviceStatePBAP = 0;
    uint8_t serviceStateSPP = 0;

    // How often the technology was reported supported; 1 means newly supported.
    uint8_t supportUpdateCntCPWL = 0;
    uint8_t supportUpdateCntCPWired = 0;
    uint8_t supportUpdateCntAAWL = 0;
    uint8_t supportUpdateCntAAWired = 0;
    uint8_t supportUpdateCntHCWL = 0;
    uint8_t supportUpdateCntHCWired = 0;

    // How often the technology was reported connected.
    uint8_t connectedUpdateCntA2DP = 0;
    uint8_t connectedUpdateCntCPWL = 0;
    uint8_t connectedUpdateCntCPWired = 0;
    uint8_t connectedUpdateCntHCWL = 0;
    uint8_t connectedUpdateCntHCWired = 0;

    // The technology was the last used navigation source.
    bool lastNaviCP = false;
    bool lastNaviAA = false;
};

} // namespace qlm
