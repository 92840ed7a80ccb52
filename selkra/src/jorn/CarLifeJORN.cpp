// The service's IPC endpoint: opens it and hands each packet to its sender's adapter.

#include "selkra/src/jorn/CarLifeJORN.h"

#include "common/IpcPeerId.h"
#include "selkra/src/core/CarLifeCoreManager.h"
#include "selkra/src/jorn/CarLifeJORNFromBT.h"
#include "selkra/src/jorn/CarLifeJORNFromCAN.h"
#include "selkra/src/jorn/CarLifeJORNFromDIAG.h"
#include "selkra/src/jorn/CarLifeJORNFromQLM.h"
#include "selkra/src/jorn/CarLifeJORNFromSHM.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/jorn/CarLifeJORNFromWLAN.h"
#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/utils/Log.h"

namespace {
constexpr const char* kEndpointLog = "selkra/src/jorn/CarLifeJORN";

#define ENDPOINT_LOG(level, ...) CARLIFE_LOG(kEndpointLog, level, __VA_ARGS__)
} // namespace

CarLifeJORN::CarLifeJORN(unsigned short id) : frame::Frame(id, nullptr) {}

CarLifeJORN::~CarLifeJORN()
{
    join();
}

bool CarLifeJORN::create_service_module()
{
    jorn::Interface* interface = getInterface().get();
    if (interface == nullptr) {
        ENDPOINT_LOG(plumex::kTraceError, "[CARLIFE] ERROR: cannot get interface");
        return false;
    }
    // The audio-management client is made first, on this thread: every later use only reads it.
    CarLifeBRAXAudio::getInstance();
    CarLifeCoreManager::getInstance()->runService();
    mFromBt = CarLifeJORNFromBT::getInstance();
    mFromQlm = CarLifeJORNFromQLM::getInstance();
    mFromQlm->setJornInterface(interface);
    mFromDiag = CarLifeJORNFromDIAG::getInstance();
    mFromCan = CarLifeJORNFromCAN::getInstance();
    mFromVyn = CarLifeJORNFromVYN::getInstance();
    mFromVyn->setJornInterface(interface);
    mFromWlan = CarLifeJORNFromWLAN::getInstance();
    CarLifeJORNFromSHM().checkVersion();
    return true;
}

void CarLifeJORN::event_handler(unsigned long source, unsigned int length, char* data)
{
    if (data == nullptr) {
        ENDPOINT_LOG(plumex::kTraceError, "[CARLIFE] ERROR: message is NULL");
        return;
    }
    switch (source) {
    case IPC_PEER_QLM:
        mFromQlm->receive_message(data, length);
        break;
    case IPC_PEER_BT:
        ENDPOINT_LOG(plumex::kTraceInfo, "[CARLIFE] received message from BT");
        mFromBt->receive_message(data, length);
        break;
    case IPC_PEER_VYN:
        mFromVyn->receive_message(data, length);
        break;
    case IPC_PEER_WIFI:
        ENDPOINT_LOG(plumex::kTraceInfo, "[CARLIFE] received message from WLAN");
        mFromWlan->receive_message(data, length);
        break;
    case IPC_PEER_CAN:
        ENDPOINT_LOG(plumex::kTraceInfo, "[CARLIFE] received message from CAN MCU");
        mFromCan->receive_message(data, length);
        break;
    case IPC_PEER_DIAG:
        ENDPOINT_LOG(plumex::kTraceInfo, "[CARLIFE] received message from DIAG MCU");
        mFromDiag->receive_message(data, length);
        break;
    default:
        ENDPOINT_LOG(plumex::kTraceInfo, "[CARLIFE] Recevied data from PID(%llu). Not handle !",
                     static_cast<unsigned long long>(source));
        break;
    }
}

#undef ENDPOINT_LOG
