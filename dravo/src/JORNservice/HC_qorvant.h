#pragma once

// The connection-manager daemon's endpoint of the HiCar service.

#include "common/HiCarRecords.h"
#include "dravo/src/JORNservice/HC_service.h"
#include "libmesquite/include/TechnologyPackets.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct HiCar_TrustPhoneInfo;

// Where the daemon's current request stands.
enum eConnectionReqResp : std::int32_t {
    E_REQ_NONE = 0,
    E_REQ_CONNECT = 1,
    E_RESP_CONNECTED = 2,
    E_REQ_DISCONNECT = 3,
    E_RESP_DISCONNECTED = 4,
};

// The connection-manager daemon's endpoint (IPC id 12): it takes the daemon's connect and
// disconnect requests to the engine and answers with the session's results, the phone's
// Bluetooth address and the service's readiness. The request, the phone's address and the
// request state are shared by the receive thread and the engine's notice threads, so they are
// guarded by one mutex, which is never held across an engine call.
class CIPCqorvant : public CIPCService {
public:
    static CIPCqorvant* GetInstance();
    void receive_message(char* data, unsigned int length) override;

    // Answers of the session, called when the engine reports them.
    void connectedNotification(bool success);
    void disconnectedNotification(int result);
    void hmiReadyNotification();
    // The daemon's bus name has an owner again (the daemon was restarted): it hears again that
    // the service is ready, when the service had told the one before.
    void daemonCameBack();
    void sendLatUsedNavi(int type);

    eConnectionReqResp getDeviceConnectionReqSts() const;

    // The engine's connect state as its notices tell it: a connect request that comes while the
    // engine still ends the previous session is kept and started once the engine waits again
    // with the phone on USB.
    void engineConnectStateChanged(HiCar_ConnectState state);

    void send_message(char* buf, int length);

private:
    CIPCqorvant() = default;

    // The daemon's records, each read whole from its packet.
    void reqConnection(qlm::PontiloConnectRequestPacket request);
    void reqDisConnection(const qlm::PontiloDisconnectRequestPacket& request);
    // Makes the request the current one and asks the engine to connect its phone.
    void startConnection(const qlm::PontiloConnectRequestPacket& request);
    void changeDeviceID(const qlm::PontiloChangeDeviceIdPacket& change);
    void emergnecyCall(std::uint8_t active);
    void ecallResponse();
    void devBTmacAddrNotification();
    void reqBtHFPdisconnect();
    // The name of the trusted phone with the USB serial, at most 31 characters; empty when
    // no trusted phone has it.
    std::string getDeviceName(const std::string& serial);
    // Sends one record as a packet of the daemon's fixed length, the rest zero-filled.
    void sendRecord(const void* record, std::size_t size);

    static CIPCqorvant* s_qlmInstance;

    // Guards the requests, the phone's address, the request state and the engine's state: taken
    // by the receive thread and the engine's notice threads, never across an engine call; a leaf.
    mutable std::mutex mMutex;
    qlm::PontiloConnectRequestPacket mRequest{};
    std::uint8_t mBtAddress[6] = {};
    eConnectionReqResp mState = E_REQ_NONE;
    HiCar_ConnectState mEngineState = HICAR_CONNECT_STATE_BOOT;
    // A connect request that came during the engine's tear-down; the current request stays the
    // ended session's until it starts, so that the end is told to the daemon with its own id.
    qlm::PontiloConnectRequestPacket mKeptRequest{};
    bool mRequestKept = false;
    // The daemon was told that the service is ready: a daemon that comes back is told again.
    std::atomic<bool> mReadyTold{false};
};
