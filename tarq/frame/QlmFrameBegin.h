#pragma once
// Starts, inside the daemon, everything that talks to the process's IPC hub.

class QlmAdapterToTarq;

namespace qlm {

class QlmAppBegin;
class TarqFrame;
class UBegin;

// Starts, inside the daemon, everything that talks to the process's IPC hub: the daemon frame
// on "TARQ" with the inbound adapter, the USB device service, then the phone-manager adaptor on
// "APP". Made once by the D-Bus stub while it prepares itself; the destructor stops and frees
// what it made (the hub itself lives until the process ends).
class QlmFrameBegin {
public:
    // A null adapter is logged; the frame is then made but never run, so "TARQ" stays unserved
    // while the phone-manager adaptor runs.
    explicit QlmFrameBegin(QlmAdapterToTarq* adapter);
    // Prepares, ahead of the frames' start, what they start on: loads the libraries of the USB
    // device service and the phone-manager adaptor and opens the process's hub (its queues and
    // its IPC endpoint, whose messages wait in the queues until their frames run). The daemon
    // calls it in its start-up's prescribed pause; the start does whatever has not been done.
    static void prepareAhead();
    virtual ~QlmFrameBegin();
    QlmFrameBegin(const QlmFrameBegin&) = delete;
    QlmFrameBegin& operator=(const QlmFrameBegin&) = delete;

    // The daemon frame, for tests; null only when the hub has no queues.
    TarqFrame* getFrame() const { return frame; }

private:
    QlmAdapterToTarq* mpAdapterToTarq;
    TarqFrame* frame;
    QlmAppBegin* appStarter;
    UBegin* usbStarter;
};

} // namespace qlm
