// Event data of one kernel uevent datagram.
#include "qorvant/vorsk/src/netlink/UNetLinkData.h"

#include "qorvant/vorsk/src/base/ULog.h"

#include <cstring>
#include <string>
#include <string_view>

namespace qlm::usb {

namespace {

// The device-controller driver reports its state as USB_STATE; it fills the STATE slot.
constexpr std::string_view kUsbStateKey = "USB_STATE=";

} // namespace

bool UNetLinkData::ParseData(const char* text, std::size_t length)
{
    Clear();
    if (text == nullptr || length == 0) {
        ULOG(kLogFailure, "buffer is invalid %p %zu", static_cast<const void*>(text), length);
        return false;
    }
    // Records end in a zero byte; whatever follows the last one is a cut record.
    std::size_t usable = length;
    while (usable > 0 && text[usable - 1] != '\0') {
        --usable;
    }
    if (usable < length) {
        ULOG(kLogUnexpected, "datagram ends in a cut record (%zu of %zu bytes used)", usable, length);
    }
    const char* header = text;
    const std::size_t headerLength = strnlen(header, usable);
    const char* at = static_cast<const char*>(std::memchr(header, '@', headerLength));
    if (headerLength == usable || at == nullptr || at == header || at[1] != '/') {
        ULOG(kLogUnexpected, "not a kernel uevent: no action@devpath header");
        return false;
    }
    const std::string_view headerAction(header, static_cast<std::size_t>(at - header));
    const std::string_view headerPath(at + 1, static_cast<std::size_t>(header + headerLength - at - 1));

    bool anyRecord = false;
    for (std::size_t position = headerLength + 1; position < usable;) {
        const std::string_view record(text + position, strnlen(text + position, usable - position));
        std::string_view value;
        const E_KEY key = KeyOf(record, value);
        if (key != KEY_COUNT) {
            SetValue(key, value);
        }
        if (record.compare(0, kUsbStateKey.size(), kUsbStateKey) == 0) {
            SetValue(KEY_STATE, record.substr(kUsbStateKey.size()));
        }
        anyRecord = anyRecord || !record.empty();
        position += record.size() + 1;
    }
    const bool consistent = anyRecord && (!m_value[KEY_ACTION] || *m_value[KEY_ACTION] == headerAction) &&
                            (!m_value[KEY_DEVPATH] || *m_value[KEY_DEVPATH] == headerPath);
    if (!consistent) {
        ULOG(kLogUnexpected, "uevent header %.*s@%.*s does not match its records", static_cast<int>(headerAction.size()),
             headerAction.data(), static_cast<int>(headerPath.size()), headerPath.data());
        Clear();
        return false;
    }
    SetValue(KEY_ACTION, headerAction);
    SetValue(KEY_DEVPATH, headerPath);
    return true;
}

E_ACTION UNetLinkData::GetAction()
{
    return static_cast<E_ACTION>(Lookup(m_value[KEY_ACTION], kStringAction, "action"));
}

void UNetLinkData::PrintData(bool summary)
{
    auto text = [this](E_KEY key) { return m_value[key] ? m_value[key]->c_str() : ""; };
    if (summary) {
        ULOG(kLogDetail, "seq%s-%s-%s %s%s", text(KEY_SEQNUM), text(KEY_ACTION), text(KEY_SUBSYSTEM),
             kStringID[KEY_DEVPATH], ShortDevPath());
        return;
    }
    for (int key = 0; key < KEY_COUNT; ++key) {
        if (key == KEY_ACTION || key == KEY_DEVPATH || key == KEY_SUBSYSTEM || key == KEY_SEQNUM || !m_value[key]) {
            continue;
        }
        ULOG(kLogDetail, "%s%s", kStringID[key], m_value[key]->c_str());
    }
}

} // namespace qlm::usb
