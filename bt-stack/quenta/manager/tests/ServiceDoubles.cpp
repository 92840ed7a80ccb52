// The recording doubles of the service registry's neighbours: what each was called with, and the answers a case scripted.

#include "ServiceDoubles.h"

#include <quenta/qjcallmgr.h>
#include <quenta/qjworker.h>

#include "quenta/service/qjservice_modules.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace quenta::test {
namespace {

// The manager lock of the double: taken by the services under test on whatever thread calls them.
std::recursive_mutex managerLock;

// Finds the scripted status by service type. A type without an entry gets OK, so after a reset the
// modules accept everything until a case says otherwise.
QJSTATUS_t answer(const std::map<uint32_t, QJSTATUS_t>& answers, uint32_t service)
{
    // The map is const and is searched with find, so asking for a type that was not scripted adds
    // no entry to it.
    const auto found = answers.find(service);
    return found == answers.end() ? QJSTATUS_OK : found->second;
}

// Shared body of the modules' connect doubles. The call is recorded before the answer is looked
// up, so a connect that is refused still counts in moduleCalls.
QJSTATUS_t connect(QUENTA_ServiceId id, const uint8_t* device, bool withParams)
{
    ModuleCall call{"connect", id, {}, withParams};
    // Copies the whole address array, the type byte at index 6 included, so `device` must point to
    // a full address and not just to its first six bytes.
    memcpy(call.device.addr, device, sizeof call.device.addr);
    doubles().moduleCalls.push_back(call);
    return answer(doubles().connectAnswer, id.service);
}

// Records the call with an all-zero device, because a disconnect names just the service. No event
// follows from here: a case has to deliver SERVICE_DISCONNECTED itself.
QJSTATUS_t disconnect(QUENTA_ServiceId id)
{
    doubles().moduleCalls.push_back({"disconnect", id, {}, false});
    return answer(doubles().disconnectAnswer, id.service);
}

// The key is (type, id), the reverse of the field order in QUENTA_ServiceId. Whatever module asks,
// `info` is written as a QJCALL_ConnInfo, so the caller's buffer must start with that layout.
// Without an entry the buffer is left untouched.
QJSTATUS_t connInfo(QUENTA_ServiceId id, void* info)
{
    const auto found = doubles().connectedDevice.find({id.service, id.id});
    if (found == doubles().connectedDevice.end()) {
        return QJSTATUS_NO_CONNECTION;
    }
    auto* head = static_cast<QJCALL_ConnInfo*>(info);
    head->id = id;
    // The seven bytes are split here: six go to the address field, and the seventh, the address
    // type, has a field of its own.
    memcpy(head->address, found->second.addr, 6);
    head->addressType = found->second.addr[6];
    return QJSTATUS_OK;
}

// The call module's functions take a channel where the others take a service id. Channel 2 becomes
// {2, QUENTA_SERVICE_CALL}, so calls are recorded and looked up like those of the other modules.
QUENTA_ServiceId callId(uint8_t channel)
{
    return QUENTA_ServiceId{channel, QUENTA_SERVICE_CALL};
}

QJSTATUS_t start(const char* prefix)
{
    doubles().started.emplace_back(prefix);
    return QJSTATUS_OK;
}

} // namespace

// The one instance behind all doubles, built at first use. A reset assigns over it, so a reference
// to the instance stays good while references to its links, events or log lines do not.
Doubles& doubles()
{
    static Doubles all;
    return all;
}

// Takes the lists down before the doubles are replaced, so anything the teardown calls still meets
// the old case's links and script, and its traces are wiped afterwards. The lists are then built
// on fresh doubles. The first call skips the teardown because no lists exist yet.
void resetDoubles()
{
    static bool listsMade = false;
    if (listsMade) {
        manager::serviceDeInit();
        manager::authorDeInit();
    }
    listsMade = true;
    doubles() = Doubles{};
    manager::serviceInit();
    manager::authorInit();
}

// device(0) has an all-zero address but still carries the BR/EDR type, so it differs from a zeroed
// bdAddr in byte 6 if that type is not 0.
bdAddr device(uint8_t n)
{
    bdAddr d{};
    d.addr[0] = n;
    d.addr[6] = manager::kBrEdr;
    return d;
}

// Each link is allocated on its own, so the returned reference survives later growth of the
// vector, up to the next reset. Duplicates are not refused: findAcl returns the first link with an
// address, and a second one would stay hidden.
manager::Acl& Doubles::addAcl(const bdAddr& address, uint32_t state)
{
    acls.push_back(std::make_unique<manager::Acl>());
    manager::Acl& acl = *acls.back();
    acl.addr = address;
    acl.state = state;
    return acl;
}

::testing::AssertionResult Doubles::logged(const std::string& text) const
{
    const bool found = std::any_of(logs.begin(), logs.end(),
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return logOutcome(found, text, logs);
}

// Index i means the same line in logs and logLevels. The first match decides, even if a later line
// with the same text has another level.
uint32_t Doubles::levelOf(const std::string& text) const
{
    for (size_t i = 0; i < logs.size(); ++i) {
        if (logs[i].find(text) != std::string::npos) {
            return logLevels[i];
        }
    }
    return 0;
}

} // namespace quenta::test

using quenta::test::doubles;

namespace quenta {

// Notes the text of a failed check and hands `ok` back, so the calling code takes its own failure
// branch instead of stopping the program.
bool reportCheck(bool ok, uint8_t, const char*, const char*, uint32_t, const char* text)
{
    if (!ok) {
        doubles().failedChecks.emplace_back(text);
    }
    return ok;
}

bool reportSoftCheck(bool ok, uint8_t, const char*, const char*, uint32_t, const char* text)
{
    return reportCheck(ok, 0, nullptr, nullptr, 0, text);
}

} // namespace quenta

namespace quenta::manager {

// The mutex is recursive: a thread that holds it may take it again, as long as it releases it once
// per lock.
void lock()
{
    test::managerLock.lock();
}

void unlock()
{
    test::managerLock.unlock();
}

bool inquiryActive()
{
    return doubles().inquiry;
}

// The address is ignored, so the scripted flag holds for whatever device is asked about.
bool remotePairingWith(const bdAddr&)
{
    return doubles().remotePairing;
}

// The pointer is borrowed: the link belongs to doubles().acls and goes with the next reset.
Acl* findAcl(const bdAddr& address)
{
    for (auto& acl : doubles().acls) {
        if (sameAddr(acl->addr, address)) {
            return acl.get();
        }
    }
    return nullptr;
}

// The attempt is recorded before the scripted failure, so "create 1" shows up even when no link
// results. A new link stays in kLinkConnecting until a case or the registry changes its state.
Acl* createAcl(const bdAddr& address, bool)
{
    doubles().aclCalls.push_back("create " + std::to_string(address.addr[0]));
    if (doubles().createAclFails) {
        return nullptr;
    }
    return &doubles().addAcl(address, kLinkConnecting);
}

// Neither removes the link nor changes its state. A case plays the link's end by calling
// serviceOnAclDisconnected.
bool abortAcl(Acl& acl)
{
    doubles().aclCalls.push_back("abort " + std::to_string(acl.addr.addr[0]));
    return doubles().abortUnderWay;
}

void setLinkState(Acl& acl, uint32_t state)
{
    acl.state = state;
}

const char* linkStateToStr(uint32_t)
{
    return "link";
}

// The reason comes first and in decimal, then the device's first byte: reason 0x13 for device(1)
// gives "force 19 1". The link's state is left to the caller.
QJSTATUS_t forceDisconnectAcl(Acl& acl, uint8_t reason)
{
    doubles().aclCalls.push_back("force " + std::to_string(reason) + " " + std::to_string(acl.addr.addr[0]));
    return QJSTATUS_OK;
}

// Notes the request and decides nothing: whether the link is still needed is not looked at.
void checkAclConnectionAndDisconnect(Acl& acl)
{
    doubles().aclCalls.push_back("check " + std::to_string(acl.addr.addr[0]));
}

} // namespace quenta::manager

extern "C" {

// Time stands still at `now` until a case moves it.
uint32_t QJOSAL_Time(void)
{
    return doubles().now;
}

// Plain malloc, so the memory is not zeroed, and a block from here can be released with
// QJOSAL_Free.
void* _QJOSAL_Malloc(uint32_t size, const char*, uint32_t)
{
    return malloc(size);
}

Boolean QJOSAL_Free(void* pMem)
{
    free(pMem);
    return TRUE;
}

// The event is stored and not handed on to the registry. Its bytes are copied, so the caller may
// release `param` right after. A null `param` works with length 0 and gives an empty record.
QJSTATUS_t QJWORKER_GenerateServiceEvent(uint32_t event, uint32_t fid, void* param, uint16_t length, uint32_t service)
{
    const auto* bytes = static_cast<const uint8_t*>(param);
    doubles().events.push_back({event, fid, service, std::vector<uint8_t>(bytes, bytes + length)});
    return QJSTATUS_OK;
}

// Stores the formatted text, cut to 511 characters by the buffer; logged() cannot find what lies
// beyond. Text and level are appended together, which keeps the two lists parallel for levelOf().
void QJLOG_Log(uint32_t level, uint8_t, const char*, const char*, uint32_t, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    doubles().logs.emplace_back(line);
    doubles().logLevels.push_back(level);
}

const char* QUENTAUTILS_QuentaService2String(uint32_t)
{
    return "service";
}

uint32_t QJMGRINT_CurrentState(void)
{
    return doubles().managerState;
}

// Derived from the same field as QJMGRINT_CurrentState, so the two answers cannot contradict each
// other.
Boolean QJMGR_IsStateActive(void)
{
    return doubles().managerState == QJMGR_STATE_ACTIVE ? TRUE : FALSE;
}

// Every status other than success becomes QJSTATUS_ERROR, so a case cannot tell kit errors apart
// by the result.
QJSTATUS_t QJUTILS_ConvertBlueSdkStatus(uint32_t status)
{
    return status == BT_STATUS_SUCCESS ? QJSTATUS_OK : QJSTATUS_ERROR;
}

// Devices are told apart by the first address byte alone. The pointer leads into a std::map, so
// adding other devices does not invalidate it.
BtRemoteDevice* ME_FindRemoteDeviceP(const BD_ADDR* address)
{
    const auto found = doubles().remoteDevices.find(address->addr[0]);
    return found == doubles().remoteDevices.end() ? nullptr : &found->second;
}

// The answer is recorded even when the scripted status is a failure. `remDev` must not be null.
BtStatus SEC_AuthorizeServiceB(BtRemoteDevice* remDev, BOOL authorize, BOOL, U8)
{
    doubles().kitAnswers.emplace_back(remDev->bdAddr.addr[0], authorize != FALSE);
    return doubles().authorizeStatus;
}

Boolean QJMGRMPS_MDHandling_CheckForMpsRecordUpdate(QUENTA_ServiceId serviceId, Boolean add)
{
    doubles().mpsUpdates.emplace_back(serviceId, add != FALSE);
    return FALSE;
}

// `media` has to point to a ServiceRecord. The entry holds its id without the service type.
void QJMGRMPS_MdHandlingStopStream(const void* media)
{
    doubles().streamCalls.push_back("stop " + std::to_string(static_cast<const quenta::manager::ServiceRecord*>(media)->serviceId.id));
}

void QJMGRMPS_MdHandlingStartStream(const void* media)
{
    doubles().streamCalls.push_back("start " + std::to_string(static_cast<const quenta::manager::ServiceRecord*>(media)->serviceId.id));
}

Boolean QJMGRMPS_MDHandling_CheckAudioState(const bdAddr*)
{
    return FALSE;
}

// The modules.
QJSTATUS_t QJCALL_Init(uint32_t hfFeatures)
{
    doubles().hfFeatures = hfFeatures;
    return quenta::test::start("QJCALL");
}

// Leaves no trace and does not shorten `started`. The other modules' DeInit doubles do the same.
QJSTATUS_t QJCALL_DeInit(void)
{
    return QJSTATUS_OK;
}

QJSTATUS_t QJCALL_ServiceConnect(uint8_t channel, const uint8_t remote[7])
{
    return quenta::test::connect(quenta::test::callId(channel), remote, false);
}

QJSTATUS_t QJCALL_ServiceDisconnect(uint8_t channel)
{
    return quenta::test::disconnect(quenta::test::callId(channel));
}

QJSTATUS_t QJCALL_ServiceConnInfo(uint8_t channel, QJCALL_ConnInfo* info)
{
    return quenta::test::connInfo(quenta::test::callId(channel), info);
}

// The audio callback is dropped, so this double reports no audio events; a case delivers them
// itself.
QJSTATUS_t QJMEDIA_Init(QJMEDIA_AudioEventCb_t)
{
    return quenta::test::start("QJMEDIA");
}

QJSTATUS_t QJMEDIA_DeInit(void)
{
    return QJSTATUS_OK;
}

QJSTATUS_t QJMEDIA_ServiceConnect(QUENTA_ServiceId id, const uint8_t* device)
{
    return quenta::test::connect(id, device, false);
}

QJSTATUS_t QJMEDIA_ServiceDisconnect(QUENTA_ServiceId id)
{
    return quenta::test::disconnect(id);
}

QJSTATUS_t QJMEDIA_ServiceConnInfo(QUENTA_ServiceId id, void* info)
{
    return quenta::test::connInfo(id, info);
}

QJSTATUS_t QJPIM_Init(void)
{
    return quenta::test::start("QJPIM");
}

QJSTATUS_t QJPIM_DeInit(void)
{
    return QJSTATUS_OK;
}

QJSTATUS_t QJPIM_ServiceConnect(QUENTA_ServiceId id, const uint8_t* device)
{
    return quenta::test::connect(id, device, false);
}

QJSTATUS_t QJPIM_ServiceDisconnect(QUENTA_ServiceId id)
{
    return quenta::test::disconnect(id);
}

QJSTATUS_t QJPIM_ServiceConnInfo(QUENTA_ServiceId id, void* info)
{
    return quenta::test::connInfo(id, info);
}

QJSTATUS_t QJMSG_Init(void)
{
    return quenta::test::start("QJMSG");
}

QJSTATUS_t QJMSG_DeInit(void)
{
    return QJSTATUS_OK;
}

QJSTATUS_t QJMSG_ServiceConnect(QUENTA_ServiceId id, const uint8_t* device)
{
    return quenta::test::connect(id, device, false);
}

QJSTATUS_t QJMSG_ServiceDisconnect(QUENTA_ServiceId id)
{
    return quenta::test::disconnect(id);
}

QJSTATUS_t QJMSG_ServiceConnInfo(QUENTA_ServiceId id, void* info)
{
    return quenta::test::connInfo(id, info);
}

QJSTATUS_t QJSPP_Init(void)
{
    return quenta::test::start("QJSPP");
}

QJSTATUS_t QJSPP_DeInit(void)
{
    return QJSTATUS_OK;
}

// Keeps whether parameters came with the connect, not their bytes.
QJSTATUS_t QJSPP_ServiceConnect(QUENTA_ServiceId id, const bdAddr* device, const uint8_t* params)
{
    return quenta::test::connect(id, device->addr, params != nullptr);
}

QJSTATUS_t QJSPP_ServiceDisconnect(QUENTA_ServiceId id)
{
    return quenta::test::disconnect(id);
}

QJSTATUS_t QJSPP_ServiceConnInfo(QUENTA_ServiceId id, void* info)
{
    return quenta::test::connInfo(id, info);
}

} // extern "C"
