// The phone manager's sending side: its links to the daemon's queue and the IPC frame.
#include "libfarrow/src/PhoneManagerAction.h"
#include "libfarrow/src/PhoneManagerActionParts.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/TarqMessages.h"
#include "libmesquite/src/KLog.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/Message.h"

#include <cstring>

namespace qlm {

using namespace action_parts;

// Sets up and tears down the links that the sending methods share, and wraps the raw sends on
// them. The constructor fetches the IPC endpoint and the "TARQ" queue from the hub; a link whose
// hub object is missing stays null. The three helpers then pass a finished message, as bytes with
// a length, to the queue, to one peer or to a list of peers.
PhoneManagerAction::PhoneManagerAction(PhoneManagerInfo* info)
    : mPhoneManagerInfo(info), mProcess(nullptr), mTarqMsg(nullptr)
{
    KLOG_VERBOSE("constructor ptr:%p", static_cast<void*>(this));
    Mesquite* hub = Mesquite::getInstance();
    if (hub->getKFrame() != nullptr) {
        // The shared pointer keeps the endpoint alive for as long as the raw mProcess is in use.
        mProcessOwner = hub->getKFrame()->getInterface();
        mProcess = mProcessOwner.get();
    }
    if (hub->getMessage() != nullptr) {
        mTarqMsg = hub->getMessage()->get(QlmMessage::INDEX_TARQ);
    }
}

PhoneManagerAction::~PhoneManagerAction()
{
    KLOG_VERBOSE("destructor ptr:%p", static_cast<void*>(this));
    // Cleared before the owner lets go, so mProcess never points to a released endpoint.
    mProcess = nullptr;
    mProcessOwner.reset();
}

void PhoneManagerAction::PushTarq(const void* msg, std::size_t length)
{
    mTarqMsg->push(kInternalMsgEventType, static_cast<unsigned int>(length), static_cast<const char*>(msg));
}

void PhoneManagerAction::SendVyn(const void* packet, std::size_t length)
{
    mProcess->send_pkt(IPC_PEER_VYN, static_cast<unsigned int>(length), static_cast<const char*>(packet));
}

void PhoneManagerAction::SendList(const std::vector<unsigned short>& ids, const void* packet, std::size_t length)
{
    mProcess->send_pkt(ids.data(), static_cast<unsigned int>(ids.size()), static_cast<unsigned int>(length),
                       static_cast<const char*>(packet));
}

} // namespace qlm
