#pragma once
// The USB device service's start and stop, as its host process calls them.

namespace qlm {

namespace usb {
class UEventFrame;
class UFrame;
class UMonitorFrame;
} // namespace usb

// Starts the USB device service: its three frames on the process's IPC hub (which it creates
// when the process has none). The daemon makes one and keeps it; the program vorskd too.
class UBegin {
public:
    UBegin();
    virtual ~UBegin();
    UBegin(const UBegin&) = delete;
    UBegin& operator=(const UBegin&) = delete;

private:
    usb::UFrame* m_uframe = nullptr;
    usb::UEventFrame* m_ueventframe = nullptr;
    usb::UMonitorFrame* m_umonitorframe = nullptr;
};

} // namespace qlm
