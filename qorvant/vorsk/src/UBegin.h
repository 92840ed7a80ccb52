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

// The service's start and stop as plain symbols, for a process that loads this library only
// when it starts its frames (the daemon does so in its start-up pause rather than before main):
// the start makes a UBegin, the stop deletes it, and the caller needs nothing else of this
// library.
extern "C" qlm::UBegin* vorsk_start_usb_service();
extern "C" void vorsk_stop_usb_service(qlm::UBegin* service);
