// The link supervision timeout of each link that comes up or changes: written with the
// settings' value where the head unit is master, read where the phone is; one HCI command at a
// time, the addresses waiting their turn in a queue worked off on the manager worker.

#include <stackkit/me.h>
#include <stackkit/remote.h>

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/manager/qjmgr_modules.h"

#include <deque>

namespace quenta::manager {
namespace {

constexpr uint16_t kOpReadLst = 0x0C36;
constexpr uint16_t kOpWriteLst = 0x0C37;
// Read Link Supervision Timeout: commands, opcode, status, handle, then the timeout.
constexpr uint8_t kLstAnswerLength = 8;

// Under the manager lock, but for the command's token and parameters, which only the worker
// step that sends the command fills while none is outstanding.
struct Supervision {
    std::deque<bdAddr> lstRequests;
    bool lstOutstanding = false;
    MeCommandToken lstToken{};
    uint8_t lstParams[4]{};
};

Supervision sup;

void lstCommandComplete(const StackEvent& event)
{
    bool more = false;
    {
        Locked locked;
        if (sup.lstRequests.empty()) {
            sup.lstOutstanding = false;
            return;
        }
        const bdAddr address = sup.lstRequests.front();
        sup.lstRequests.pop_front();
        const bool ok = event.completingEvent == HCE_COMMAND_COMPLETE && event.errCode == 0 && event.resultLength >= 4 &&
                        event.result[3] == 0;
        Acl* acl = findAcl(address);
        if (!ok) {
            MGR_LOG(QJLOG_LEVEL_ERROR, "ACL %s LST failed: bad or failed HCI response",
                    event.opcode == kOpReadLst ? "read" : "write");
        }
        if (ok && acl != nullptr) {
            if (event.opcode == kOpReadLst) {
                // A short answer carries no timeout to read.
                if (event.resultLength >= kLstAnswerLength) {
                    acl->lstSlots = QJUTILS_LoadLE16(event.result + 6);
                    MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL read LST complete OK - %d slots", acl->lstSlots);
                } else {
                    MGR_LOG(QJLOG_LEVEL_WARNING, "Bad HCI response");
                }
            } else {
                acl->lstSlots = settings().timeout.LST;
                MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL write LST complete OK - %d slots", acl->lstSlots);
            }
        }
        sup.lstOutstanding = false;
        more = !sup.lstRequests.empty();
    }
    // The next queued request goes out once this one is done.
    if (more) {
        QJMGRINT_StartWorker(QJMGRINT_CMD_SUPERVISION);
    }
}

} // namespace

void supervisionInit()
{
    sup.lstRequests.clear();
    sup.lstOutstanding = false;
    sup.lstToken = MeCommandToken{};
    sup.lstToken.callback = stackCommandHandler;
}

void supervisionDeInit()
{
    MGR_LOG(QJLOG_LEVEL_DEBUG, "Deinit: LST");
    if (!sup.lstRequests.empty()) {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "Cleaned %d outstanding LST requests", static_cast<int>(sup.lstRequests.size()));
        sup.lstRequests.clear();
    }
}

void queueSupervision(const bdAddr& address)
{
    {
        Locked locked;
        sup.lstRequests.push_back(address);
    }
    QJMGRINT_StartWorker(QJMGRINT_CMD_SUPERVISION);
}

void doSupervision()
{
    bdAddr address{};
    uint16_t handle = 0;
    bool master = false;
    {
        Locked locked;
        if (sup.lstOutstanding || sup.lstRequests.empty()) {
            return;
        }
        address = sup.lstRequests.front();
        BD_ADDR kit = kitAddr(address);
        // The kit's device record changes on the kit's thread (a link going down): it is read
        // under the stack lock, which comes after the manager's.
        QJOSAL_StackLocked stack;
        const BtRemoteDevice* remote = ME_FindRemoteDeviceP(&kit);
        if (remote != nullptr) {
            handle = remote->hciHandle;
            master = remote->role == BCR_MASTER;
        }
        stack.unlock();
        if (remote == nullptr) {
            sup.lstRequests.pop_front();
            if (!sup.lstRequests.empty()) {
                QJMGRINT_StartWorker(QJMGRINT_CMD_SUPERVISION);
            }
            return;
        }
        sup.lstOutstanding = true;
    }
    sup.lstParams[0] = static_cast<uint8_t>(handle);
    sup.lstParams[1] = static_cast<uint8_t>(handle >> 8);
    sup.lstToken.in.event = HCE_COMMAND_COMPLETE;
    sup.lstToken.in.parms = sup.lstParams;
    const uint8_t* a = address.addr;
    if (master) {
        const uint16_t lst = settings().timeout.LST;
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL setting LST - device: %02X:%02X:%02X:%02X:%02X:%02X - %d slots", a[5], a[4],
                a[3], a[2], a[1], a[0], lst);
        sup.lstParams[2] = static_cast<uint8_t>(lst);
        sup.lstParams[3] = static_cast<uint8_t>(lst >> 8);
        sup.lstToken.in.opCode = kOpWriteLst;
        sup.lstToken.in.parmLen = 4;
    } else {
        MGR_LOG(QJLOG_LEVEL_DEBUG, "ACL checking LST - device: %02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2],
                a[1], a[0]);
        sup.lstToken.in.opCode = kOpReadLst;
        sup.lstToken.in.parmLen = 2;
    }
    QJOSAL_StackLocked stack;
    const BtStatus status = ME_SendHciCommandSync(&sup.lstToken);
    stack.unlock();
    if (status != BT_STATUS_PENDING) {
        MGR_LOG(QJLOG_LEVEL_WARNING, "ACL checking LST - HCI send failed: %d", status);
        Locked locked;
        sup.lstOutstanding = false;
    }
}

bool supervisionCommandComplete(const StackEvent& event)
{
    if (event.token != &sup.lstToken) {
        return false;
    }
    lstCommandComplete(event);
    return true;
}

} // namespace quenta::manager
