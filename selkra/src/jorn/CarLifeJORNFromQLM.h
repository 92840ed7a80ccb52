#pragma once

// The adapter of the service's conversation with the connection-manager daemon.

#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "selkra/src/jorn/CarLifePacketSender.h"

#include <atomic>
#include <mutex>

// The service's side of its conversation with the connection-manager daemon: session requests
// and device facts in, session results and Bluetooth and capability requests out. It keeps the
// daemon's last connect and disconnect requests, because the results name their device id and
// service type. Its state is guarded: the frame thread writes the requests, the session core's
// and the engine's threads read them.
class CarLifeJORNFromQLM {
public:
    // The address a phone gives when it does not tell its Bluetooth address.
    static constexpr const char* kNoBtAddress = "02:00:00:00:00:00";

    static CarLifeJORNFromQLM* getInstance();

    void setJornInterface(jorn::Interface* interface);
    void send_message(int id, const void* payload, unsigned int length);

    // One packet from the daemon, `length` bytes with the id. A packet shorter than its
    // message's record is dropped with a log line.
    void receive_message(const char* packet, unsigned int length);

    void notifyConnected(bool connected, qlm::ePONTILO_Technology_Type type);
    void notifyDisconnected();
    void notifyReadyToConnect();
    // The daemon's bus name has an owner again (the daemon was restarted): it hears again that
    // the service is ready, when the service had told the one before.
    void daemonCameBack();
    void requestBtConnect(const char* mac);
    void notifyCapability(bool available, const char* ip, const char* mac, const char* name);

    // Forgets both stored requests and the ready notice told (a new process's state), for tests.
    void reset();

private:
    CarLifeJORNFromQLM();

    void connectRequest(const qlm::PontiloConnectRequestPacket& request);
    void disconnectRequest(const qlm::PontiloDisconnectRequestPacket& request);
    void upnpDeviceRequest(const qlm::PontiloUpnpDevicePacket& request);
    void changeDeviceID(const qlm::PontiloChangeDeviceIdPacket& change);
    void getDeviceInfo(const qlm::PontiloDeviceInfoPacket& info);
    void checkBTaddr(const qlm::AddressText18Packet& packet);

    CarLifePacketSender mSender;
    std::mutex mMutex;  // the stored requests
    qlm::PontiloConnectRequestPacket mConnectRequest{};
    qlm::PontiloDisconnectRequestPacket mDisconnectRequest{};
    // A connect request that came while the previous session was torn down: it becomes the
    // last connect request once that session's end is reported.
    qlm::PontiloConnectRequestPacket mNextConnectRequest{};
    bool mHasNextConnectRequest = false;
    // The ended session's disconnection is reported already while the service still tears
    // down: a request now is the last connect request, not the next one.
    bool mEndReported = false;
    // The service told a daemon that it is ready (it has its screen record): a daemon that comes
    // back is told again.
    std::atomic<bool> mReadyTold{false};
    std::mutex mCapabilityMutex;  // one capability record filled and sent at a time
    qlm::PontiloUpnpDevicePacket mCapability{};
};
