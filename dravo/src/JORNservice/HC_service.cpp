// The HiCar service's IPC endpoint, which routes each packet to its peer's endpoint.
#include "dravo/src/JORNservice/HC_service.h"

#include "common/IpcPeerId.h"
#include "common/WireRecord.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/JORNservice/HC_bt.h"
#include "dravo/src/JORNservice/HC_diag.h"
#include "dravo/src/JORNservice/HC_hmi.h"
#include "dravo/src/JORNservice/HC_power.h"
#include "dravo/src/JORNservice/HC_qorvant.h"
#include "dravo/src/JORNservice/HC_xpm.h"

#include <mutex>

// Receives every packet for the service through one frame and hands it, on the thread that calls
// event_handler, to the singleton endpoint chosen by the sender's id. Endpoints use the
// CIPCService helpers to read the leading message id and to send answers back through the same
// frame's interface.
CIPCframe* CIPCframe::s_CIPCframe = nullptr;

CIPCframe::CIPCframe(unsigned short id) : frame::Frame(id, nullptr) {}

CIPCframe::~CIPCframe()
{
    // Joining here, while the object is still a CIPCframe, keeps virtual calls made meanwhile on
    // this class's event_handler.
    join();
}

CIPCframe* CIPCframe::GetInstance()
{
    static std::once_flag once;
    std::call_once(once, [] {
        s_CIPCframe = new CIPCframe(IPC_PEER_HICAR);
        // Runs after the pointer is set but still inside call_once, so the hook must not call
        // GetInstance.
        s_CIPCframe->create_service_module();
    });
    return s_CIPCframe;
}

void CIPCframe::event_handler(unsigned long source, unsigned int length, char* data)
{
    if (data == nullptr) {
        return;
    }
    CIPCService* endpoint = nullptr;
    switch (source) {
    case IPC_PEER_CAN:
        // The CAN gateway's broadcasts are of no use to HiCar; they are dropped unlogged.
        return;
    case IPC_PEER_BT:
        endpoint = CIPCbt::GetInstance();
        break;
    case IPC_PEER_QLM:
        endpoint = CIPCqorvant::GetInstance();
        break;
    case IPC_PEER_VYN:
        endpoint = CIPChmi::GetInstance();
        break;
    case IPC_PEER_DIAG:
        endpoint = CIPCdiag::GetInstance();
        break;
    case IPC_PEER_POWER:
        endpoint = CIPCPower::GetInstance();
        break;
    case IPC_PEER_XPM:
        endpoint = CIPCxpm::GetInstance();
        break;
    default:
        HC_LOG(plumex::kTraceWarning, "[HC]event_handler unknown :%ld \n", static_cast<long>(source));
        return;
    }
    // The length goes along unchecked, even when 0; the endpoint has to test it before reading.
    endpoint->receive_message(data, length);
}

void CIPCService::sendTo(unsigned short destination, const char* nullLog, const char* buf, int length)
{
    if (buf == nullptr) {
        HC_LOG(plumex::kTraceError, "%s", nullLog);
        return;
    }
    jorn::Interface* interface = CIPCframe::GetInstance()->getInterface().get();
    // A negative length would turn into a huge unsigned count in the cast below, so it is dropped
    // without a log line.
    if (interface != nullptr && length >= 0) {
        interface->send_pkt(destination, static_cast<unsigned int>(length), buf);
    }
}

bool CIPCService::readMessageId(const char* peer, const char* data, unsigned int length, std::int32_t& id)
{
    if (wire::readRecord(data, length, id)) {
        return true;
    }
    HC_LOG(plumex::kTraceWarning, "%s packet of %u bytes without a message id dropped\n", peer, length);
    return false;
}
