#pragma once
// The port states, one per port number, and the routing of messages to them.

#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/ports/UPortState.h"
#include "qorvant/vorsk/src/USingleton.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <memory>
#include <mutex>
#include <vector>

namespace qlm::usb {

class UNotifier;

// The port states of the service, one per port number, made on demand, and the one entry
// through which the message thread hands every port-related message to its port: device-tree
// events, monitor time-outs, the daemon's mode and search requests, the media service's search
// and iAP reset, the engineering menu's tests. Port states live until the message frame whose
// notifier they report through ends.
class UListPortState : public USingleton<UListPortState> {
public:
    UListPortState();
    virtual ~UListPortState();
    UListPortState(const UListPortState&) = delete;
    UListPortState& operator=(const UListPortState&) = delete;

    void SetNotifier(UNotifier* notifier);

    UPortState* InsertPortState(unsigned char port, UNotifier* notifier);
    // Find only.
    UPortState* GetPortState(unsigned char port);
    // Find, or make when absent.
    UPortState* GetPortState(unsigned char port, UNotifier* notifier);
    // With `loose` a port state also matches when `port` is its number modulo 10.
    UPortState* FindPortState(unsigned char port, bool loose);
    void DeleteAllPortStates();

    // The port whose CarPlay, CarLife iOS or HiCar request was granted last.
    void SetCarplayPort(unsigned char port);
    void SetCarlifePort(unsigned char port);
    void SetHicarPort(unsigned char port);

    // Replaces the request's port by the one of its device path.
    bool ModulateMsg(UMsgChMode* msg);
    void ProcessMode(UMsgChMode* msg);
    void ProcessIapResetMode(UMsgChMode* msg);
    void ProcessSearch(UMsgSearch* msg);
    void ProcessUsbDetection(UMsgNode* msg);
    void ProcessHidDetection(UMsgHidNode* msg);
    void ProcessTtyDetection(UMsgTtyNode* msg);
    void ProcessUdcDetection(UMsgUdcNode* msg);
    void ProcessNetDetection(UMsgNetNode* msg);
    void ProcessTimeout(UMsgTimeout* msg);
    void ProcessCarplayCapa(UMsgCarplayCapa* msg);
    void ProcessSignalQualityTest(unsigned char port, bool trigger);
    void ProcessHubMode(unsigned char port, E_HUB_MODE mode);

private:
    // The port state of a device-tree event or time-out, made when absent; null after the
    // route's error line.
    UPortState* RoutedPortState(const void* msg, unsigned char port, bool create);
    // A TTY or UDC node message names its port when the node's path has one; a node without
    // one (the head unit's gadget side) belongs to the port granted last.
    static unsigned char LinkPort(const UMsgPort* msg, unsigned char granted);

    unsigned char m_carplay_port = 0;
    unsigned char m_carlife_port = 0;
    unsigned char m_hicar_port = 0;
    UNotifier* m_notifier = nullptr;
    std::vector<std::unique_ptr<UPortState>> m_port_lists;
    // Guards m_port_lists (not the port states in it): taken by the message thread "qlm_uframe"
    // as it finds and makes port states, and by DeleteAllPortStates.
    std::mutex m_mutex;
};

} // namespace qlm::usb
