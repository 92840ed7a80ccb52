#pragma once
// What a node learns of one device event, whether the start-up scan found the device or a
// uevent announced it. The values of the thirteen keys of kStringID are kept per slot; a value
// of length 0 counts as absent.

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::usb {

class UEventData {
public:
    enum E_KEY {
        KEY_ACTION,
        KEY_DEVPATH,
        KEY_SUBSYSTEM,
        KEY_DEVNAME,
        KEY_DEVTYPE,
        KEY_SEQNUM,
        KEY_BUSNUM,
        KEY_PRODUCT,
        KEY_EVENT,
        KEY_PORT_NUM,
        KEY_ENUMERATE,
        KEY_STATE,
        KEY_INTERFACE,
        KEY_COUNT,
    };

    static const char* const kStringID[KEY_COUNT];
    static const char* const kStringSubsystem[SUBSYSTEM_MAX];
    static const char* const kStringAction[ACTION_MAX];
    static const char* const kStringUsbDevType[USB_TYPE_MAX];
    static const char* const kStringBlockDevType[BLOCK_TYPE_MAX];
    static const char* const kStringCustomEvent[CUSTOM_EVENT_MAX];
    static const char* const kStringEnumerate[ENUMERATE_MAX];
    static const char* const kStringExtconState[EXTCON_STATE_MAX];

    virtual ~UEventData() = default;

    virtual void PrintData(bool summary) = 0;
    virtual E_ACTION GetAction() { return ACTION_NONE; }
    E_SUBSYSTEM GetSubSystem();
    const char* GetDevPath();
    E_USB_TYPE GetUsbDevType();
    E_BLOCK_TYPE GetBlockDevType();
    const char* GetDevName();
    // Vendor and product id from PRODUCT; outputs untouched when it is absent.
    void GetProduct(std::uint16_t* vendor, std::uint16_t* product);
    // An interface's class, subclass and protocol from INTERFACE (decimal, as the kernel writes
    // it for every interface); false, the outputs untouched, when it is absent or malformed.
    bool GetInterfaceType(std::uint8_t* cls, std::uint8_t* subclass, std::uint8_t* protocol);
    E_CUSTOM_EVENT GetCustomEvent();
    std::uint8_t GetCustomEventPort();
    E_ENUMERATE GetEnumerate();
    E_EXTCON_STATE GetExtconState();

    const std::optional<std::string>& Value(E_KEY key) const { return m_value[key]; }

protected:
    // Index 1.. of the table text equal to the value; 0, with a log line, when the value is
    // absent or not in the table.
    template <std::size_t N>
    static int Lookup(const std::optional<std::string>& value, const char* const (&table)[N], const char* what)
    {
        if (!value) {
            ULOG(kLogDetail, "there is no %s", what);
            return 0;
        }
        for (std::size_t i = 1; i < N; ++i) {
            if (*value == table[i]) {
                return static_cast<int>(i);
            }
        }
        ULOG(kLogDetail, "unknown %s(%s)", what, value->c_str());
        return 0;
    }

    void Clear();
    // Stores a value unless the slot already holds one: the first record of a key counts.
    void SetValue(E_KEY key, std::string_view value);
    // The key a record ("KEY=value") begins with, and in `value` the rest of the record;
    // KEY_COUNT, `value` untouched, when it begins with none.
    static E_KEY KeyOf(std::string_view record, std::string_view& value);
    // The device path without the board prefix, for the log.
    const char* ShortDevPath();

    std::optional<std::string> m_value[KEY_COUNT];
};

} // namespace qlm::usb
