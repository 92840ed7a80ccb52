#pragma once
// The only way out of the USB device service: internal messages and packets to peers.

#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/base/UOutput.h"
#include "qorvant/vorsk/src/base/USetting.h"

#include <cstdint>
#include <memory>

namespace qlm::usb {

// The only way out of the USB device service: internal messages to the queues "USB", "TARQ"
// and "UMONITOR", and packets to other processes. Reports for a hub interface that diagnosis
// deactivated are withheld (port gate), and so are reports to the daemon and the media and
// technology services while the media-USB coding is invalid (coding gate). Diagnosis and
// test-interface packets always go.
class UNotifier {
public:
    explicit UNotifier(std::shared_ptr<UOutput> output);
    virtual ~UNotifier() = default;
    UNotifier(const UNotifier&) = delete;
    UNotifier& operator=(const UNotifier&) = delete;

    // A notifier on the process's IPC hub (a frame's own); null, logged, when it cannot be made.
    static std::unique_ptr<UNotifier> OnProcessHub();

    void Push2USB(unsigned long type, unsigned int length, const char* data);
    void Push2TARQ(unsigned long type, unsigned int length, const char* data);
    void Push2Umonitor(unsigned long type, unsigned int length, const char* data);

    void Send(unsigned short id, unsigned int length, const char* data);
    void Send(unsigned char port, E_VOLTAGE_SECTION section);
    void Send(const st_usb_pkt* packet);
    void Send(const st_storage_pkt* packet);

    void SendExternalOpticalStatus();
    void SendExternalOpticalErrorCode();
    void SendStatusCommunication(bool status);
    void SendDeviceState(const StDiagUsbDeviceStateData& state);
    void SendOverCurrent(bool overCurrent);
    void SendFaultyCommunication(bool result);
    void SendSocketOpenCircuit(std::uint8_t port, bool result);
    void SendSocketShortCircuit(std::uint8_t port, bool result);
    void SendDiagnosisTestResult(bool ok);
    void SendDiagHubSupport(bool supported);
    void SendMountCheckResult(bool found, const char* mountPath);

private:
    bool CheckMessage(unsigned int length, const char* data) const;
    bool PassesPortGate(unsigned int portIndex, E_USB_ADAPTION& adaption) const;
    bool PassesCodingGate(E_USB_CODING& coding) const;
    // Both gates; otherwise one line: `withheld` and why.
    bool PassesBothGates(unsigned int portIndex, const char* withheld) const;
    // A six-byte diagnosis packet: 01 60, the service byte, the two identifier bytes, the value.
    void SendDiagnosis(unsigned char service, unsigned char id1, unsigned char id2, unsigned char value);
    void SendList(const unsigned short* ids, unsigned int count, unsigned int length, const char* data);

    std::shared_ptr<UOutput> mOutput;
    std::shared_ptr<USetting> mSetting;
};

} // namespace qlm::usb
