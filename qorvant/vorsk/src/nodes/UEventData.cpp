// What a node learns of one device event.
#include "qorvant/vorsk/src/nodes/UEventData.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include <array>
#include <cstring>

namespace qlm::usb {

// Keeps the text of one device event in a slot for each key and turns it into enums and numbers on
// request. KeyOf recognises the key of a record and SetValue fills its slot; the getters then read
// the slots, either through Lookup and a text table or by parsing numbers. Nothing decoded is
// cached, so a getter always reflects the current slots. This table must follow the order of
// E_KEY, because KeyOf casts the index it finds straight to the key.
const char* const UEventData::kStringID[KEY_COUNT] = {
    "ACTION=", "DEVPATH=", "SUBSYSTEM=", "DEVNAME=", "DEVTYPE=", "SEQNUM=",
    "BUSNUM=", "PRODUCT=", "EVENT=",     "PORT_NUM=", "ENUMERATE=", "STATE=",  "INTERFACE=",
};
// In this table and those below, a text's position is its enum value: Lookup returns the index and
// the getter cast it, so "block" gives 2. Position 0 is never compared, which leaves "none" for
// absent or unknown values.
const char* const UEventData::kStringSubsystem[SUBSYSTEM_MAX] = {"none", "usb", "block", "hid",
                                                                 "tty",  "net", "extcon", "udc"};
const char* const UEventData::kStringAction[ACTION_MAX] = {"none", "add", "remove", "change", "online"};
const char* const UEventData::kStringUsbDevType[USB_TYPE_MAX] = {"none", "usb_device", "usb_interface"};
const char* const UEventData::kStringBlockDevType[BLOCK_TYPE_MAX] = {"none", "disk", "partition"};
const char* const UEventData::kStringCustomEvent[CUSTOM_EVENT_MAX] = {"none", "overcurrent", "suspend"};
const char* const UEventData::kStringEnumerate[ENUMERATE_MAX] = {"none", "FAIL"};
const char* const UEventData::kStringExtconState[EXTCON_STATE_MAX] = {"none", "READY", "CONFIGURED",
                                                                       "DISCONNECTED"};

// Needed before the object takes another event, since SetValue refuses to overwrite a filled slot
// and old values would survive.
void UEventData::Clear()
{
    for (auto& value : m_value) {
        value.reset();
    }
}

void UEventData::SetValue(E_KEY key, std::string_view value)
{
    // An empty value leaves the slot open: "DEVNAME=" followed by "DEVNAME=sda" stores "sda",
    // while a second non-empty record is ignored.
    if (!m_value[key] && !value.empty()) {
        m_value[key].emplace(value);
    }
}

UEventData::E_KEY UEventData::KeyOf(std::string_view record, std::string_view& value)
{
    // Measured once: every record of every uevent is matched against the keys.
    static const auto keys = [] {
        std::array<std::string_view, KEY_COUNT> texts;
        for (int key = 0; key < KEY_COUNT; ++key) {
            texts[key] = kStringID[key];
        }
        return texts;
    }();
    for (int key = 0; key < KEY_COUNT; ++key) {
        // Each key text ends in its only "=", so no key is a prefix of another and the order of
        // the tests does not matter. A record shorter than the key simply compares unequal.
        if (record.compare(0, keys[key].size(), keys[key]) == 0) {
            // This is a view into the record, valid only as long as the record's own storage;
            // SetValue makes the lasting copy.
            value = record.substr(keys[key].size());
            return static_cast<E_KEY>(key);
        }
    }
    return KEY_COUNT;
}

const char* UEventData::ShortDevPath()
{
    const char* path = GetDevPath();
    if (path == nullptr) {
        return "";
    }
    for (const char* prefix : {UPort::kBoardUsb1DevPath, UPort::kBoardUsb2DevPath}) {
        if (UString::IsParentString(prefix, path)) {
            // Points into the stored path rather than at a copy, so the result must not be kept
            // beyond Clear.
            return path + std::strlen(prefix);
        }
    }
    return path;
}

E_SUBSYSTEM UEventData::GetSubSystem()
{
    return static_cast<E_SUBSYSTEM>(Lookup(m_value[KEY_SUBSYSTEM], kStringSubsystem, "subsystem"));
}

const char* UEventData::GetDevPath()
{
    return m_value[KEY_DEVPATH] ? m_value[KEY_DEVPATH]->c_str() : nullptr;
}

const char* UEventData::GetDevName()
{
    return m_value[KEY_DEVNAME] ? m_value[KEY_DEVNAME]->c_str() : nullptr;
}

E_USB_TYPE UEventData::GetUsbDevType()
{
    // DEVTYPE is one slot read through two tables, so the caller has to choose by subsystem:
    // "disk" gives 0 here but 1 from GetBlockDevType.
    return static_cast<E_USB_TYPE>(Lookup(m_value[KEY_DEVTYPE], kStringUsbDevType, "usb devtype"));
}

E_BLOCK_TYPE UEventData::GetBlockDevType()
{
    return static_cast<E_BLOCK_TYPE>(Lookup(m_value[KEY_DEVTYPE], kStringBlockDevType, "block devtype"));
}

void UEventData::GetProduct(std::uint16_t* vendor, std::uint16_t* product)
{
    if (!m_value[KEY_PRODUCT]) {
        ULOG(kLogDetail, "there is no product");
        return;
    }
    int numbers[3] = {0, 0, 0};
    UString::GetHexNum(numbers, 3, m_value[KEY_PRODUCT]->c_str(), '/');
    ULOG(kLogDetail, "product %x/%x/%x", numbers[0], numbers[1], numbers[2]);
    // Either pointer may be null when only one id is wanted; the third number is just logged.
    if (vendor != nullptr) {
        *vendor = static_cast<std::uint16_t>(numbers[0]);
    }
    if (product != nullptr) {
        *product = static_cast<std::uint16_t>(numbers[1]);
    }
}

bool UEventData::GetInterfaceType(std::uint8_t* cls, std::uint8_t* subclass, std::uint8_t* protocol)
{
    if (!m_value[KEY_INTERFACE]) {
        ULOG(kLogUnexpected, "there is no interface type");
        return false;
    }
    unsigned int numbers[3] = {0, 0, 0};
    const char* cursor = m_value[KEY_INTERFACE]->c_str();
    for (int i = 0; i < 3; ++i) {
        if (*cursor < '0' || *cursor > '9') {
            ULOG(kLogUnexpected, "malformed interface type(%s)", m_value[KEY_INTERFACE]->c_str());
            return false;
        }
        // Stopping once the number passes 255 keeps it at 2559 at most, so a long run of digits
        // cannot overflow.
        while (*cursor >= '0' && *cursor <= '9' && numbers[i] <= 255) {
            numbers[i] = numbers[i] * 10 + static_cast<unsigned int>(*cursor++ - '0');
        }
        // The first two numbers must be followed by "/" and the third by the end of the text:
        // "8/6/80" gives 8, 6 and 80, while "8/6", "8/6/80/1" and "256/0/0" are rejected.
        if (numbers[i] > 255 || *cursor != (i < 2 ? '/' : '\0')) {
            ULOG(kLogUnexpected, "malformed interface type(%s)", m_value[KEY_INTERFACE]->c_str());
            return false;
        }
        ++cursor;
    }
    *cls = static_cast<std::uint8_t>(numbers[0]);
    *subclass = static_cast<std::uint8_t>(numbers[1]);
    *protocol = static_cast<std::uint8_t>(numbers[2]);
    return true;
}

E_CUSTOM_EVENT UEventData::GetCustomEvent()
{
    return static_cast<E_CUSTOM_EVENT>(Lookup(m_value[KEY_EVENT], kStringCustomEvent, "event"));
}

std::uint8_t UEventData::GetCustomEventPort()
{
    if (!m_value[KEY_PORT_NUM]) {
        ULOG(kLogDetail, "there is no event port");
        return 0;
    }
    return static_cast<std::uint8_t>(UString::ConvertString2Int(m_value[KEY_PORT_NUM]->c_str()));
}

E_ENUMERATE UEventData::GetEnumerate()
{
    return static_cast<E_ENUMERATE>(Lookup(m_value[KEY_ENUMERATE], kStringEnumerate, "enumerate"));
}

E_EXTCON_STATE UEventData::GetExtconState()
{
    return static_cast<E_EXTCON_STATE>(Lookup(m_value[KEY_STATE], kStringExtconState, "extcon state"));
}

} // namespace qlm::usb
