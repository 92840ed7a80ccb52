// Authorization requests of protected services: the phone's request waits for the host's answer,
// which the kit keeps for the test to read and hands to the layer that asked (the RFCOMM open of
// a channel whose security record asks for it).

#include <stackkit/authorization.h>
#include <stackkit/authorization_control.h>

#include "kit_record.h"
#include "phone_model.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace stackkit {
namespace {

struct Request {
    bool pending = false;
    bool answered = false;
    bool allowed = false;
    std::function<void(bool)> then;
};

// By the phone's address; guarded by the phones' lock.
std::map<uint64_t, Request>& requests()
{
    static std::map<uint64_t, Request> all;
    return all;
}

uint64_t keyOf(const U8* addr6)
{
    uint64_t key = 0;
    std::memcpy(&key, addr6, 6);
    return key;
}

void ask(PhoneSim& phone, U32 service, U8 instance, std::function<void(bool)> then)
{
    if (phone.link != LinkState::Up) {
        if (then) {
            then(false);
        }
        return;
    }
    BtRemoteInfo info{};
    info.service = service;
    info.serviceInstance = instance;
    {
        std::lock_guard<std::recursive_mutex> lock(phonesMutex());
        Request& request = requests()[keyOf(phone.cfg.addr)];
        // A request still waiting is given up for the newer one.
        if (request.pending && request.then) {
            request.then(false);
        }
        request = Request{true, false, false, std::move(then)};
    }
    reportAuthorization(phone, info);
}

// The service type and instance travel in the phone work's argument: type above the instance byte.
void openFromPhone(PhoneSim& phone, uintptr_t arg)
{
    ask(phone, static_cast<U32>(static_cast<uint64_t>(arg) >> 8), static_cast<U8>(arg & 0xFF), {});
}

// A request of a security record, waiting for its phone's next stack pass.
struct RecordRequest {
    BtSecurityRecord record;
    std::function<void(bool)> answered;
};

} // namespace

void resetAuthorization()
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    requests().clear();
}

void askAuthorization(const U8 addr[6], const BtSecurityRecord& record, std::function<void(bool)> answered)
{
    auto* request = new RecordRequest{record, std::move(answered)};
    postPhoneWork(
        addr,
        [](PhoneSim& phone, uintptr_t arg) {
            std::unique_ptr<RecordRequest> r(reinterpret_cast<RecordRequest*>(arg));
            ask(phone, r->record.service, r->record.serviceInstance, std::move(r->answered));
        },
        reinterpret_cast<uintptr_t>(request));
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

BtStatus SEC_AuthorizeServiceB(BtRemoteDevice* remDev, BOOL authorize, BOOL, U8)
{
    recordCall("SEC_AuthorizeServiceB");
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    PhoneSim* phone = phoneOf(remDev);
    if (phone == nullptr) {
        return BT_STATUS_FAILED;
    }
    auto found = requests().find(keyOf(phone->cfg.addr));
    if (found == requests().end() || !found->second.pending) {
        return BT_STATUS_FAILED;
    }
    std::function<void(bool)> then = std::move(found->second.then);
    found->second = Request{false, true, authorize != FALSE, {}};
    if (then) {
        then(authorize != FALSE);
    }
    return BT_STATUS_SUCCESS;
}

void STACKKIT_PhoneOpenProtectedService(const U8 addr[6], U32 service, U8 instance)
{
    static_assert(sizeof(uintptr_t) >= 8, "the argument holds a service type and an instance");
    postPhoneWork(addr, openFromPhone, static_cast<uintptr_t>(static_cast<uint64_t>(service) << 8 | instance));
}

BOOL STACKKIT_AuthorizationAnswer(const U8 addr[6], BOOL* allowed)
{
    std::lock_guard<std::recursive_mutex> lock(phonesMutex());
    auto found = requests().find(keyOf(addr));
    if (found == requests().end() || !found->second.answered) {
        return FALSE;
    }
    if (allowed != nullptr) {
        *allowed = found->second.allowed ? TRUE : FALSE;
    }
    return TRUE;
}

} // extern "C"
