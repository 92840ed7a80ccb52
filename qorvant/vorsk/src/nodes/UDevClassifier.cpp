// Decides what a USB device is from its ids and then from its interfaces.
#include "qorvant/vorsk/src/nodes/UDevClassifier.h"

#include "qorvant/vorsk/src/nodes/MtpDeviceTable.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/USingleton.h"

namespace qlm::usb {

const UDevClassifier::Row UDevClassifier::kBlackList[13] = {
    {"", 0x2721, "", 0xEC00, 0},
    {"Standard Microsystems Corp.", 0x0424, "", 0x4040, 0},
    {"Standard Microsystems Corp.", 0x0424, "LAN9500/LAN9500i", 0x9500, 0},
    {"", 0x1E2D, "", 0x0055, 0},
    {"", 0x1E2D, "", 0x0060, 0},
    {"Future Technology", 0x0403, "FT232 Serial (UART) IC", 0x6001, 0},
    {"Future Technology", 0x0403, "FT4232H Quad HS USB-UART/FIFO IC", 0x6011, 0},
    {"OMEGA TECHNOLOGY", 0x1C9E, "", 0x9B05, 0},
    {"OMEGA TECHNOLOGY", 0x1C9E, "", 0x7605, 0},
    {"Asix", 0x0B95, "AX88772A Fast Ethernet", 0x772A, 0},
    {"Research In Motion, Ltd.", 0x0FCA, "Blackberry", 0x8004, 0},
    {"USB-IF non-workshop", 0x1A0A, "", 0x0201, 0},
    {"", 0x0009, "", 0x0000, 0},
};

const UDevClassifier::Row UDevClassifier::kBypassList[7] = {
    {"Realtek", 0x0BDA, "RTL8152 Fast Ethernet Adapter", 0x8152, 0},
    {"Realtek", 0x0BDA, "RTL8153 Gigabit Ethernet Adapter", 0x8153, 0},
    {"D-Link", 0x2001, "DUB-E100 Fast Ethernet Adapter(rev.B1)", 0x3C05, 0},
    {"D-Link", 0x2001, "DUB-E100 Fast Ethernet Adapter(rev.C1)", 0x1A02, 0},
    {"D-Link", 0x2001, "D-Link DUB-1312", 0x4A00, 0},
    {"Japan Radio Company", 0x1145, "", 0x0008, 0},
    {"PXN", 0x2345, "P5", 0x2104, 0},
};

const UDevClassifier::Row UDevClassifier::kDevelopList[3] = {
    {"Logitech", 0x046D, "Webcam C310", 0x081B, 0},
    {"Logitech", 0x046D, "ClearChat Pro USB", 0x0A0B, 0},
    {"Logitech", 0x046D, "Headset H340", 0x0A38, 0},
};

const UDevClassifier::Row UDevClassifier::kStorageDeviceList[17] = {
    {"Sony Corp.", 0x054C, "Micro Vault 64M Mass Storage", 0x008B, 0},
    {"Sony Corp.", 0x054C, "Micro Vault 1.0G Mass Storage", 0x019E, 0},
    {"Sony Corp.", 0x054C, "MicroVault Flash Drive", 0x0243, 0},
    {"Toshiba Corp", 0x0930, "2.5 External Hard Disk", 0x01BF, 0},
    {"Toshiba Corp", 0x0930, "PX1220E-1G25 External hard drive", 0x0B05, 0},
    {"Toshiba Corp", 0x0930, "PX1396E-3T01 External hard drive", 0x0B09, 0},
    {"Toshiba Corp", 0x0930, "Memory Stick 2GB", 0x1400, 0},
    {"Toshiba Corp", 0x0930, "Memory Stick 64GB", 0x140B, 0},
    {"Toshiba Corp", 0x0930, "Kingston DataTraveler 2.0 USB Stick", 0x6519, 0},
    {"Toshiba Corp", 0x0930, "256M Stick", 0x6532, 0},
    {"Toshiba Corp", 0x0930, "512M Stick", 0x6533, 0},
    {"Toshiba Corp", 0x0930, "Kingston DataTraveler 2.0 Stick (512M)", 0x653C, 0},
    {"Toshiba Corp", 0x0930, "Kingston DataTraveler 2.0 Stick (1GB)", 0x653D, 0},
    {"Toshiba Corp", 0x0930, "Flash Memory", 0x653E, 0},
    {"Toshiba Corp", 0x0930, "TransMemory Flash Memory", 0x6540, 0},
    {"Toshiba Corp", 0x0930, "TransMemory-Mini", 0x6544, 0},
    {"Toshiba Corp", 0x0930, "Kingston DataTraveler 102/2.0", 0x6545, 0},
};

const UDevClassifier::Row UDevClassifier::kAndroidDeviceList[46] = {
    {"Nokia", 0x0421, "series", 0x1419, 0},   {"SONY", 0x0FCE, "series", 0x1193, 0},
    {"Samsung", 0x04E8, "series", 0x685D, 0}, {"HTC", 0x0BB4, "series", 0x0DD3, 0},
    {"MCCI", 0x040E, "series", 0xF629, 0},    {"ZV", 0x1004, "G2", 0x6300, 0},
    {"Google", 0x18D1, "Nexus", 0x4000, 0},   {"PLX", 0x0525, "series", 0xA4A1, 0},
    {"Huawei", 0x12D1, "series", 0x1052, 0},  {"Honor", 0x339B, "series", 0x107D, 0},
    {"RIM", 0x0FCA, "series", 0x8031, 0},     {"Acer", 0x0502, "series", 0, 0},
    {"ASUS", 0x0B05, "series", 0, 0},         {"Dell", 0x413C, "series", 0, 0},
    {"Foxconn", 0x0489, "series", 0, 0},      {"Fujitsu", 0x04C5, "series", 0, 0},
    {"Garim", 0x0912, "series", 0, 0},        {"Haier", 0x201E, "series", 0, 0},
    {"Hisense", 0x109B, "series", 0, 0},      {"HP", 0x03F0, "series", 0, 0},
    {"Intel", 0x8087, "series", 0, 0},        {"Ktouch", 0x24E3, "series", 0, 0},
    {"KTtech", 0x2116, "series", 0, 0},       {"Kyocera", 0x0482, "series", 0, 0},
    {"Lenovo", 0x17EF, "series", 0, 0},       {"Moto", 0x22B8, "series", 0, 0},
    {"Meizu", 0x2A45, "series", 0, 0},        {"MTK", 0x0E8D, "series", 0, 0},
    {"NEC", 0x0409, "series", 0, 0},          {"Nook", 0x2080, "series", 0, 0},
    {"Nvidia", 0x0955, "series", 0, 0},       {"OPPO", 0x22D9, "series", 0, 0},
    {"OTGV", 0x2257, "series", 0, 0},         {"Pantech", 0x10A9, "series", 0, 0},
    {"Pega", 0x1D4D, "series", 0, 0},         {"Philips", 0x0471, "series", 0, 0},
    {"PMC", 0x04DA, "series", 0, 0},          {"QUAL", 0x05C6, "series", 0, 0},
    {"SK", 0x1F53, "series", 0, 0},           {"Sharp", 0x04DD, "series", 0, 0},
    {"Sonyorg", 0x054C, "series", 0, 0},      {"Tele", 0x2340, "series", 0, 0},
    {"Tohsi", 0x0930, "series", 0, 0},        {"Xiaomi", 0x2717, "series", 0, 0},
    {"ZTE", 0x19D2, "series", 0, 0},          {"Vivo", 0x2D95, "series", 0, 0},
};

const UDevClassifier::Row UDevClassifier::kHubList[7] = {
    {"Linux", 0x1D6B, "ROOT HUB 2.0", 0x0002, 0},
    {"Linux", 0x1D6B, "ROOT HUB 3.0", 0x0003, 0},
    {"Microchip", 0x0424, "USB4503", 0x4503, 1},
    {"Microchip", 0x0424, "Internal I2C", 0x2530, 0},
    {"Microchip", 0x0424, "USB4924", 0x4924, 1},
    {"Microchip", 0x0424, "USB4504", 0x4504, 1},
    {"Microchip", 0x0424, "Internal I2C", 0x4940, 0},
};

namespace {

constexpr std::uint16_t kHubVendor = 0x0424;
constexpr std::uint16_t kUsbIfVendor = 0x1A0A;
constexpr std::uint16_t kAppleVendor = 0x05AC;

// A row whose product id is 0 stands for every product of its vendor.
template <std::size_t N>
const UDevClassifier::Row* findRow(const UDevClassifier::Row (&rows)[N], std::uint16_t vid, std::uint16_t pid,
                                   bool anyProductRows)
{
    for (const auto& row : rows) {
        if (row.vid == vid && (row.pid == pid || (anyProductRows && row.pid == 0))) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

UDevClassifier::UDevClassifier()
{
    m_accessor = USingleton<UDevAccessor>::GetInstance();
    if (!m_accessor) {
        ULOG(kLogFailure, "failed to get dev accessor instance");
    }
}

bool UDevClassifier::IsBlackDevice(std::uint16_t vid, std::uint16_t pid)
{
    return findRow(kBlackList, vid, pid, true) != nullptr;
}

bool UDevClassifier::IsBypassDevice(std::uint16_t vid, std::uint16_t pid)
{
    if (vid == kUsbIfVendor) {
        ULOG(kLogNormal, "USB-IF non-workshop device byPass");
        return true;
    }
    return findRow(kBypassList, vid, pid, true) != nullptr;
}

bool UDevClassifier::IsDevelopDevice(std::uint16_t vid, std::uint16_t pid)
{
    return findRow(kDevelopList, vid, pid, true) != nullptr;
}

bool UDevClassifier::IsStorageDevice(std::uint16_t vid, std::uint16_t pid)
{
    const Row* row = findRow(kStorageDeviceList, vid, pid, false);
    if (row != nullptr) {
        ULOG(kLogNormal, "Storage device %s, %s", row->vendorLabel, row->productLabel);
    }
    return row != nullptr;
}

bool UDevClassifier::IsAndroidDevice(std::uint16_t vid)
{
    for (const auto& row : kAndroidDeviceList) {
        if (row.vid == vid) {
            ULOG(kLogDetail, "Android device %s, %s", row.vendorLabel, row.productLabel);
            return true;
        }
    }
    return false;
}

bool UDevClassifier::IsMTPByTable(std::uint16_t vid, std::uint16_t pid)
{
    const char* vendorName = nullptr;
    const char* productName = nullptr;
    std::uint32_t flags = 0;
    if (get_vendor_product_flag(vid, pid, &vendorName, &productName, &flags) != 0) {
        return false;
    }
    ULOG(kLogDetail, "chk mtp device %s, %s", vendorName != nullptr ? vendorName : "",
         productName != nullptr ? productName : "");
    return true;
}

int UDevClassifier::CheckHub(std::uint16_t vid, std::uint16_t pid)
{
    for (int index = 0; index < 7; ++index) {
        if (kHubList[index].vid == vid && kHubList[index].pid == pid) {
            ULOG(kLogNormal, " %s %s support", kHubList[index].vendorLabel, kHubList[index].productLabel);
            return index;
        }
    }
    return 7;
}

E_DEV_TYPE UDevClassifier::ClassifyVidPid(std::uint16_t vid, std::uint16_t pid)
{
    if (vid == kHubVendor) {
        ULOG(kLogNormal, "hub device");
        return E_DEV_TYPE_HUB;
    }
    if (IsBlackDevice(vid, pid)) {
        ULOG(kLogNormal, "blacklist device");
        return E_DEV_TYPE_UNSUPPORTED;
    }
    if (IsBypassDevice(vid, pid)) {
        ULOG(kLogNormal, "bypass device");
        return E_DEV_TYPE_NONE;
    }
    if (IsDevelopDevice(vid, pid)) {
        ULOG(kLogNormal, "develop device");
        return E_DEV_TYPE_DEVELOP;
    }
    if (vid == 0x2166 && pid == 0x000C) {
        ULOG(kLogNormal, "cdda device");
        return E_DEV_TYPE_EXT_CDROM;
    }
    if (vid == kAppleVendor) {
        if (pid >= 0x1200 && pid <= 0x12FF) {
            ULOG(kLogDetail, "apple device");
            return E_DEV_TYPE_APPLE;
        }
        ULOG(kLogNormal, "apple shuttle device");
        return E_DEV_TYPE_APPLE_SHUTTLE;
    }
    if (IsStorageDevice(vid, pid)) {
        ULOG(kLogNormal, "storage device");
        return E_DEV_TYPE_STORAGE;
    }
    if (IsAndroidDevice(vid)) {
        ULOG(kLogDetail, "android device");
        return E_DEV_TYPE_ANDROID;
    }
    return E_DEV_TYPE_UNKNOWN;
}

E_DEV_TYPE UDevClassifier::ClassifyInterface(std::uint16_t vid, std::uint16_t pid,
                                             const std::vector<UInterfaceInfo>& children)
{
    const bool mtpByTable = IsMTPByTable(vid, pid);
    auto logChild = [vid, pid](const UInterfaceInfo& child) {
        ULOG(kLogDetail, "usb_interface v:%2x p:%2x c:%x sc:%x ne:%d", child.isInterface ? vid : 0,
             child.isInterface ? pid : 0, child.interfaceClass, child.interfaceSubclass, child.numEndpoints);
    };
    for (const UInterfaceInfo& child : children) {
        logChild(child);
        if (child.isInterface && child.numEndpoints == 3 && (mtpByTable || child.interfaceString == "MTP")) {
            ULOG(kLogNormal, "mtp device. isMTP or MTP string");
            return E_DEV_TYPE_MTP;
        }
    }
    bool whitelisted = false;
    for (const UInterfaceInfo& child : children) {
        logChild(child);
        if (!child.isInterface) {
            continue;
        }
        switch (child.interfaceClass) {
        case 0x01:
        case 0x0A:
            ULOG(kLogNormal, "android device. audio or cdc class");
            return E_DEV_TYPE_ANDROID;
        case 0x03:
            if (child.interfaceProtocol == 1 || child.interfaceProtocol == 2) {
                ULOG(kLogNormal, "develop device. hid class protocol:%x", child.interfaceProtocol);
                return E_DEV_TYPE_DEVELOP;
            }
            ULOG(kLogNormal, "android device. hid class protocol:%x", child.interfaceProtocol);
            return E_DEV_TYPE_ANDROID;
        case 0x06:
        case 0xFF:
            if (child.numEndpoints == 3) {
                ULOG(kLogNormal, "mtp device. image or vendorspec class and num endpoints is 3");
                return E_DEV_TYPE_MTP;
            }
            ULOG(kLogDetail, "android device. image or vendorspec class");
            return E_DEV_TYPE_ANDROID;
        case 0x08:
            ULOG(kLogNormal, "storage device. storage class");
            return E_DEV_TYPE_STORAGE;
        case 0x09:
            ULOG(kLogNormal, "hub device. hub class");
            return E_DEV_TYPE_HUB;
        case 0x02:
        case 0x0E:
        case 0x10:
        case 0xE0:
            whitelisted = true;
            break;
        default:
            break;
        }
    }
    if (whitelisted) {
        return E_DEV_TYPE_NONE;
    }
    ULOG(kLogNormal, "unsupported device because there is no whitelisted class");
    return E_DEV_TYPE_UNSUPPORTED;
}

E_DEV_TYPE UDevClassifier::CheckGroup(std::uint16_t vid, std::uint16_t pid, const InterfaceReader& children)
{
    const E_DEV_TYPE byIds = ClassifyVidPid(vid, pid);
    if (byIds == E_DEV_TYPE_UNKNOWN) {
        return ClassifyInterface(vid, pid, children());
    }
    if (byIds == E_DEV_TYPE_ANDROID) {
        const E_DEV_TYPE byInterfaces = ClassifyInterface(vid, pid, children());
        if (byInterfaces == E_DEV_TYPE_STORAGE) {
            ULOG(kLogNormal, "android device. it may be a phone");
            return E_DEV_TYPE_ANDROID;
        }
        return byInterfaces;
    }
    return byIds;
}

} // namespace qlm::usb
