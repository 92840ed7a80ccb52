// The head unit's SDP database: records the host registers (read where the host keeps them),
// locked while the host changes them, and answered to a phone's query by the same server as the
// phones' own.

#include "kit_record.h"
#include "phone_model.h"
#include "sdp_wire.h"

#include <stackkit/sdp.h>
#include <stackkit/sdp_control.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace stackkit::sdp {
namespace {

constexpr U32 kFirstLocalHandle = 0x00010001;

struct Registered {
    SdpRecord* record;
    bool locked;
};

// The records' own lock, not the host's stack lock: a host adds and removes records under locks of
// its own, which the kit's callbacks in stack passes take too.
std::recursive_mutex recordsMutex;
std::vector<Registered>& registered()
{
    static std::vector<Registered> all;
    return all;
}
U32 nextLocalHandle = kFirstLocalHandle;

std::vector<Registered>::iterator findRegistered(const SdpRecord* record)
{
    return std::find_if(registered().begin(), registered().end(),
                        [&](const Registered& entry) { return entry.record == record; });
}

Record toRecord(const SdpRecord& record)
{
    Record out;
    Attribute handle{0x0000, {}};
    putUint32Element(handle.value, record.handle);
    out.push_back(handle);
    for (U8 i = 0; i < record.num; ++i) {
        const SdpAttribute& attribute = record.attribs[i];
        if (attribute.id != 0x0000 && attribute.value != nullptr && wellFormed(attribute.value, attribute.len)) {
            out.push_back(Attribute{attribute.id, Bytes(attribute.value, attribute.value + attribute.len)});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Attribute& a, const Attribute& b) { return a.id < b.id; });
    return out;
}

} // namespace

std::vector<Record> localRecords()
{
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    std::vector<Record> out;
    for (const Registered& entry : registered()) {
        out.push_back(toRecord(*entry.record));
    }
    return out;
}

void resetLocalRecords()
{
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    registered().clear();
    nextLocalHandle = kFirstLocalHandle;
}

} // namespace stackkit::sdp

using namespace stackkit;
using namespace stackkit::sdp;

extern "C" {

BtStatus SDP_AddRecord(SdpRecord* record)
{
    recordCall("SDP_AddRecord");
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    if (record == nullptr || record->num == 0 || record->attribs == nullptr) {
        return BT_STATUS_INVALID_PARM;
    }
    if (findRegistered(record) != registered().end()) {
        return BT_STATUS_FAILED;
    }
    record->handle = nextLocalHandle++;
    registered().push_back(Registered{record, false});
    return BT_STATUS_SUCCESS;
}

BtStatus SDP_RemoveRecord(SdpRecord* record)
{
    recordCall("SDP_RemoveRecord");
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    const auto found = findRegistered(record);
    if (found == registered().end()) {
        return BT_STATUS_NOT_FOUND;
    }
    registered().erase(found);
    return BT_STATUS_SUCCESS;
}

BtStatus SDP_LockRecord(SdpRecord* record)
{
    recordCall("SDP_LockRecord");
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    const auto found = findRegistered(record);
    if (found == registered().end() || found->locked) {
        return BT_STATUS_FAILED;
    }
    found->locked = true;
    return BT_STATUS_SUCCESS;
}

BtStatus SDP_UnlockRecord(SdpRecord* record, BOOL updated)
{
    recordCall(updated ? "SDP_UnlockRecord updated" : "SDP_UnlockRecord");
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    const auto found = findRegistered(record);
    if (found == registered().end() || !found->locked) {
        return BT_STATUS_FAILED;
    }
    found->locked = false;
    return BT_STATUS_SUCCESS;
}

U32 STACKKIT_LocalSdpRecordCount(void)
{
    std::lock_guard<std::recursive_mutex> lock(recordsMutex);
    return static_cast<U32>(registered().size());
}

U16 STACKKIT_LocalSdpRecord(U32 index, U8* out, U16 capacity)
{
    const std::vector<Record> records = localRecords();
    if (index >= records.size()) {
        return 0;
    }
    const Bytes list = attributeList(records[index], {{0x0000, 0xFFFF}});
    if (list.size() > capacity) {
        return 0;
    }
    std::memcpy(out, list.data(), list.size());
    return static_cast<U16>(list.size());
}

U16 STACKKIT_LocalSdpQuery(const U8* parms, U16 length, U8* out, U16 capacity)
{
    Bytes pdu{kSearchAttribReq, 0x00, 0x01, static_cast<U8>(length >> 8), static_cast<U8>(length)};
    if (parms != nullptr) {
        pdu.insert(pdu.end(), parms, parms + length);
    }
    const Bytes response = serve(localRecords(), pdu.data(), pdu.size());
    if (response.size() > capacity) {
        return 0;
    }
    std::memcpy(out, response.data(), response.size());
    return static_cast<U16>(response.size());
}

} // extern "C"
