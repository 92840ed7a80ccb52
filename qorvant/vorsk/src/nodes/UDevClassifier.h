#pragma once
// Decides what a USB device is from its ids and then from its interfaces.

#include "qorvant/vorsk/src/UTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qlm::usb {

class UDevAccessor;

// What the classifier needs to know of one child node of a USB device.
struct UInterfaceInfo {
    bool isInterface = false;
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubclass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::uint8_t numEndpoints = 0;
    std::string interfaceString;
};

// Decides what a USB device is from its vendor and product id (compiled-in lists) and then from
// its interfaces. Stateless: the same ids and interfaces always give the same type.
class UDevClassifier {
public:
    struct Row {
        const char* vendorLabel;
        std::uint16_t vid;
        const char* productLabel;
        std::uint16_t pid;
        std::int32_t marker;
    };

    UDevClassifier();
    virtual ~UDevClassifier() = default;

    // The device's children as the classifier sees them; read from their attributes only when the
    // ids alone do not decide.
    using InterfaceReader = std::function<std::vector<UInterfaceInfo>()>;
    E_DEV_TYPE CheckGroup(std::uint16_t vid, std::uint16_t pid, const InterfaceReader& children);
    // Index in the hub list (0 to 6), 7 when the hub is not listed.
    int CheckHub(std::uint16_t vid, std::uint16_t pid);
    E_DEV_TYPE ClassifyVidPid(std::uint16_t vid, std::uint16_t pid);
    E_DEV_TYPE ClassifyInterface(std::uint16_t vid, std::uint16_t pid, const std::vector<UInterfaceInfo>& children);

    bool IsBlackDevice(std::uint16_t vid, std::uint16_t pid);
    bool IsBypassDevice(std::uint16_t vid, std::uint16_t pid);
    bool IsDevelopDevice(std::uint16_t vid, std::uint16_t pid);
    bool IsStorageDevice(std::uint16_t vid, std::uint16_t pid);
    bool IsAndroidDevice(std::uint16_t vid);
    bool IsMTPByTable(std::uint16_t vid, std::uint16_t pid);

    static const Row kBlackList[13];
    static const Row kBypassList[7];
    static const Row kDevelopList[3];
    static const Row kStorageDeviceList[17];
    static const Row kAndroidDeviceList[46];
    static const Row kHubList[7];

private:
    std::shared_ptr<UDevAccessor> m_accessor;
};

} // namespace qlm::usb
