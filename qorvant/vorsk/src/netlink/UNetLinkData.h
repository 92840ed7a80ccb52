#pragma once
// Event data of one kernel uevent datagram: a header "action@devpath" and then records
// "KEY=value", each ended by a zero byte. A key counts only at the start of a record, and the
// first record of a key wins, so text that a device put into a value can never pose as one of
// the kernel's keys.

#include "qorvant/vorsk/src/nodes/UEventData.h"

#include <cstddef>

namespace qlm::usb {

class UNetLinkData : public UEventData {
public:
    // False, with every value absent, when the datagram is not a well-formed uevent: no header,
    // a header that disagrees with its ACTION or DEVPATH record, or no records. A last record
    // without its zero byte (a cut datagram) is not used.
    bool ParseData(const char* text, std::size_t length);

    void PrintData(bool summary) override;
    E_ACTION GetAction() override;
};

} // namespace qlm::usb
