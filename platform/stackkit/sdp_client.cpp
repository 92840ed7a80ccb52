// The kit's SDP client: a query token's request goes to the device's SDP server as a PDU with the
// continuation state of the last answer, the answer is checked against the protocol's framing and
// handed to the token's callback, and SDP_ParseAttributes finds attribute values in the answers
// so far. The Device ID query runs on the same client. A link that goes fails its queries. Locks
// are taken in one order: the phones', the client's, the servers'.

#include "kit_record.h"
#include "phone_model.h"
#include "sdp_wire.h"

#include <stackkit/sdp.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>

namespace stackkit::sdp {
namespace {

constexpr U8 kMaxContinuation = 16;
constexpr size_t kMaxDidRecords = 4;

struct TokenState {
    SdpQueryToken* token = nullptr;
    BtRemoteDevice* remDev = nullptr;
    bool outstanding = false;
    EvmTimer timer{};
    U16 transaction = 0;
    Bytes request;
    Bytes continuation{0};
    // The last answer's attribute bytes, which the token's results point at during the callback.
    Bytes fragment;
    U32 answers = 0;
    // The answers parsed so far, joined, and where the next value is looked for.
    Bytes joined;
    U32 joinedAnswers = 0;
    size_t parsePosition = 0;
};

struct DidQuery {
    SdpQueryToken token{};
    DidQueryCallback callback = nullptr;
    Bytes parms;
    Bytes answer;
};

std::recursive_mutex clientMutex;
std::map<SdpQueryToken*, std::unique_ptr<TokenState>>& states()
{
    static std::map<SdpQueryToken*, std::unique_ptr<TokenState>> all;
    return all;
}
std::list<std::unique_ptr<DidQuery>>& didQueries()
{
    static std::list<std::unique_ptr<DidQuery>> all;
    return all;
}
U16 nextTransaction = 1;

PhoneSim* linkedPhone(const BtRemoteDevice* remDev)
{
    PhoneSim* phone = remDev != nullptr ? phoneOf(remDev) : nullptr;
    return phone != nullptr && phone->link == LinkState::Up ? phone : nullptr;
}

void tell(SdpQueryToken& token, U8 type, U16 errorCode)
{
    SdpQueryEvent event{};
    event.eType = type;
    event.errorCode = errorCode;
    event.token = &token;
    if (token.callback != nullptr) {
        token.callback(&event);
    }
}

// Checks the answer's framing; false for a PDU that does not fit together.
bool takeAnswer(TokenState& state, const Bytes& pdu, U8& event, U16& errorCode)
{
    if (pdu.size() < 5 || read16(pdu.data() + 3) != pdu.size() - 5 || read16(pdu.data() + 1) != state.transaction) {
        return false;
    }
    if (pdu[0] == kErrorRsp) {
        if (pdu.size() < 7) {
            return false;
        }
        event = SDEVENT_QUERY_ERR;
        errorCode = read16(pdu.data() + 5);
        return true;
    }
    const U8 expected = state.token->type == BSQT_SERVICE_ATTRIB_REQ ? kAttribRsp : kSearchAttribRsp;
    if (pdu[0] != expected || pdu.size() < 8) {
        return false;
    }
    const size_t count = read16(pdu.data() + 5);
    if (7 + count + 1 > pdu.size()) {
        return false;
    }
    const U8 continuationLength = pdu[7 + count];
    if (continuationLength > kMaxContinuation || 7 + count + 1 + continuationLength != pdu.size()) {
        return false;
    }
    state.fragment.assign(pdu.begin() + 7, pdu.begin() + 7 + static_cast<long>(count));
    state.continuation.assign(pdu.begin() + 7 + static_cast<long>(count), pdu.end());
    ++state.answers;
    event = SDEVENT_QUERY_RSP;
    return true;
}

void answerArrived(EvmTimer* timer)
{
    std::lock_guard<std::recursive_mutex> phonesLock(phonesMutex());
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    auto* state = static_cast<TokenState*>(timer->context);
    if (!state->outstanding) {
        return;
    }
    Bytes response;
    PhoneSim* phone = linkedPhone(state->remDev);
    if (phone == nullptr) {
        state->outstanding = false;
        tell(*state->token, SDEVENT_QUERY_FAILED, 0);
        return;
    }
    if (!phoneAnswer(phone->cfg.addr, state->request, response)) {
        return; // the server stays silent; the request stays outstanding
    }
    state->outstanding = false;
    U8 event = SDEVENT_QUERY_FAILED;
    U16 errorCode = 0;
    SdpQueryToken& token = *state->token;
    if (!takeAnswer(*state, response, event, errorCode)) {
        state->continuation.assign(1, 0);
        tell(token, SDEVENT_QUERY_FAILED, 0);
        return;
    }
    if (event == SDEVENT_QUERY_RSP) {
        token.results = state->fragment.data();
        token.rLen = static_cast<U16>(state->fragment.size());
        token.contState = state->continuation[0] != 0 ? TRUE : FALSE;
    } else {
        state->continuation.assign(1, 0);
    }
    tell(token, event, errorCode);
}

TokenState& stateOf(SdpQueryToken* token)
{
    auto& state = states()[token];
    if (!state) {
        state = std::make_unique<TokenState>();
        state->token = token;
    }
    return *state;
}

// The Device ID records of the joined answer: one per record (each begins with its handle).
std::vector<DidRecord> didRecords(const Bytes& answer, bool& wellFormedAnswer)
{
    std::vector<FoundAttribute> found;
    wellFormedAnswer = walkAnswer(answer.data(), answer.size(), true, found) == Walk::Complete;
    std::vector<DidRecord> records;
    for (const FoundAttribute& attribute : found) {
        if (attribute.id == 0x0000 || records.empty()) {
            if (records.size() == kMaxDidRecords) {
                break;
            }
            records.push_back(DidRecord{});
            records.back().numRecords = 0;
        }
        DidRecord& record = records.back();
        const U8* value = answer.data() + attribute.valueOffset;
        Element element;
        readHeader(value, attribute.valueLength, element);
        const U8* data = value + element.header;
        const U16 number = element.size == 2 ? read16(data) : 0;
        auto text = [&](U8* out, U8& length) {
            length = static_cast<U8>(std::min<U32>(element.size, DEVID_MAX_SERV_DESC_LEN));
            std::copy(data, data + length, out);
        };
        switch (attribute.id) {
        case 0x000A:
            text(record.documentationUrl, record.documentationUrlLen);
            break;
        case 0x000B:
            text(record.clientExecutableUrl, record.clientExecutableUrlLen);
            break;
        case 0x0100:
            text(record.serviceDescription, record.serviceDescriptionLen);
            break;
        case 0x0200:
            record.specificationId = number;
            break;
        case 0x0201:
            record.vendorId = number;
            break;
        case 0x0202:
            record.productId = number;
            break;
        case 0x0203:
            record.version = number;
            break;
        case 0x0204:
            record.primaryRecord = element.size == 1 && data[0] != 0 ? TRUE : FALSE;
            break;
        case 0x0205:
            record.vendorIdSource = number;
            break;
        default:
            break;
        }
    }
    for (DidRecord& record : records) {
        record.numRecords = static_cast<U8>(records.size());
    }
    return records;
}

void endDidQuery(DidQuery& query, BtStatus status, const std::vector<DidRecord>& records)
{
    DidQueryResult result{};
    result.remDev = query.token.rm;
    result.status = status;
    result.numRecords = static_cast<U8>(records.size());
    result.records = records.empty() ? nullptr : records.data();
    const DidQueryCallback callback = query.callback;
    states().erase(&query.token);
    didQueries().remove_if([&](const std::unique_ptr<DidQuery>& q) { return q.get() == &query; });
    if (callback != nullptr) {
        callback(&result);
    }
}

void didAnswer(const SdpQueryEvent* event)
{
    auto& query = *static_cast<DidQuery*>(event->token->context);
    if (event->eType != SDEVENT_QUERY_RSP) {
        endDidQuery(query, BT_STATUS_FAILED, {});
        return;
    }
    query.answer.insert(query.answer.end(), query.token.results, query.token.results + query.token.rLen);
    if (query.token.contState) {
        if (SDP_Query(&query.token, BSQM_CONTINUE) != BT_STATUS_PENDING) {
            endDidQuery(query, BT_STATUS_FAILED, {});
        }
        return;
    }
    bool wellFormedAnswer = false;
    const std::vector<DidRecord> records = didRecords(query.answer, wellFormedAnswer);
    endDidQuery(query, wellFormedAnswer ? BT_STATUS_SUCCESS : BT_STATUS_FAILED,
                wellFormedAnswer ? records : std::vector<DidRecord>{});
}

} // namespace

bool elementAfterUuid(const U8* value, size_t length, U16 uuid, size_t& offset, size_t& size)
{
    Element outer;
    if (!readHeader(value, length, outer) || (outer.type != kSeq && outer.type != 7)) {
        return false;
    }
    U8 wanted[16];
    const U8 short16[2] = {static_cast<U8>(uuid >> 8), static_cast<U8>(uuid)};
    Bytes element{0x19, short16[0], short16[1]};
    uuid128(element.data(), element.size(), wanted);
    bool previousMatched = false;
    for (size_t at = outer.header; at < outer.total();) {
        Element child;
        readHeader(value + at, outer.total() - at, child);
        if (previousMatched) {
            offset = at;
            size = child.total();
            return true;
        }
        U8 found[16];
        previousMatched = uuid128(value + at, child.total(), found) && std::equal(found, found + 16, wanted);
        size_t innerOffset = 0;
        size_t innerSize = 0;
        if (!previousMatched && elementAfterUuid(value + at, child.total(), uuid, innerOffset, innerSize)) {
            offset = at + innerOffset;
            size = innerSize;
            return true;
        }
        at += child.total();
    }
    return false;
}

void clientLinkDown(const void* remDev)
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    std::vector<SdpQueryToken*> failed;
    for (auto& entry : states()) {
        TokenState& state = *entry.second;
        if (state.remDev == remDev && state.outstanding) {
            state.outstanding = false;
            EvmCancelTimer(&state.timer);
            failed.push_back(state.token);
        }
    }
    for (SdpQueryToken* token : failed) {
        tell(*token, SDEVENT_QUERY_FAILED, 0);
    }
}

void resetClient()
{
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    for (auto& entry : states()) {
        EvmCancelTimer(&entry.second->timer);
    }
    states().clear();
    didQueries().clear();
    nextTransaction = 1;
}

} // namespace stackkit::sdp

using namespace stackkit;
using namespace stackkit::sdp;

extern "C" {

BtStatus SDP_Query(SdpQueryToken* token, SdpQueryMode mode)
{
    recordCall("SDP_Query");
    StackLock stackLock;
    std::lock_guard<std::recursive_mutex> phonesLock(phonesMutex());
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    if (token == nullptr || token->parms == nullptr || token->plen == 0 ||
        (token->type != BSQT_SERVICE_ATTRIB_REQ && token->type != BSQT_SERVICE_SEARCH_ATTRIB_REQ) ||
        (mode != BSQM_FIRST && mode != BSQM_CONTINUE)) {
        return BT_STATUS_INVALID_PARM;
    }
    if (linkedPhone(token->rm) == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    TokenState& state = stateOf(token);
    if (state.outstanding) {
        return BT_STATUS_IN_PROGRESS;
    }
    if (mode == BSQM_CONTINUE && (state.continuation.empty() || state.continuation[0] == 0)) {
        return BT_STATUS_FAILED;
    }
    if (mode == BSQM_FIRST) {
        state.continuation.assign(1, 0);
        state.answers = 0;
        state.joined.clear();
        state.joinedAnswers = 0;
        state.parsePosition = 0;
    }
    state.remDev = token->rm;
    state.transaction = nextTransaction++;
    const size_t parameterLength = token->plen + state.continuation.size();
    state.request = Bytes{token->type, static_cast<U8>(state.transaction >> 8), static_cast<U8>(state.transaction),
                          static_cast<U8>(parameterLength >> 8), static_cast<U8>(parameterLength)};
    state.request.insert(state.request.end(), token->parms, token->parms + token->plen);
    state.request.insert(state.request.end(), state.continuation.begin(), state.continuation.end());
    state.outstanding = true;
    startTimer(state.timer, phoneAnswerDelay(token->rm->bdAddr.addr), answerArrived, &state);
    return BT_STATUS_PENDING;
}

BtStatus SDP_ParseAttributes(SdpQueryToken* token)
{
    recordCall("SDP_ParseAttributes");
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    const auto found = token != nullptr ? states().find(token) : states().end();
    if (found == states().end() || found->second->answers == 0) {
        return BT_STATUS_FAILED;
    }
    TokenState& state = *found->second;
    const U8* results = token->results;
    const size_t length = results != nullptr ? token->rLen : 0;
    if (token->mode == BSPM_BEGINNING) {
        state.joined.assign(results, results + length);
        state.joinedAnswers = state.answers;
        state.parsePosition = 0;
    } else if (token->mode == BSPM_CONT_STATE && state.joinedAnswers < state.answers) {
        state.joined.insert(state.joined.end(), results, results + length);
        state.joinedAnswers = state.answers;
    }
    std::vector<FoundAttribute> attributes;
    const Walk walk = walkAnswer(state.joined.data(), state.joined.size(), token->type == BSQT_SERVICE_SEARCH_ATTRIB_REQ,
                                 attributes);
    for (const FoundAttribute& attribute : attributes) {
        if (attribute.valueOffset < state.parsePosition || attribute.id != token->attribId) {
            continue;
        }
        size_t offset = attribute.valueOffset;
        size_t size = attribute.valueLength;
        if (token->uuid != 0) {
            size_t inner = 0;
            if (!elementAfterUuid(state.joined.data() + attribute.valueOffset, attribute.valueLength, token->uuid,
                                  inner, size)) {
                continue;
            }
            offset += inner;
        }
        state.parsePosition = attribute.valueOffset + attribute.valueLength;
        token->valueBuff = state.joined.data() + offset;
        token->totalValueLen = static_cast<U32>(size);
        token->availValueLen = static_cast<U16>(size);
        return BT_STATUS_SUCCESS;
    }
    token->valueBuff = nullptr;
    token->totalValueLen = 0;
    token->availValueLen = 0;
    const bool more = state.continuation.size() > 1;
    switch (walk) {
    case Walk::Truncated:
        return more ? BT_STATUS_SDP_CONT_STATE : BT_STATUS_FAILED;
    case Walk::Malformed:
        return BT_STATUS_FAILED;
    case Walk::Complete:
    default:
        return BT_STATUS_NOT_FOUND;
    }
}

BtStatus SDP_KeepClientAlive(BtRemoteDevice* remDev, BOOL keepAlive)
{
    recordCall("SDP_KeepClientAlive");
    StackLock stackLock;
    std::lock_guard<std::recursive_mutex> phonesLock(phonesMutex());
    PhoneSim* phone = linkedPhone(remDev);
    if (phone == nullptr) {
        return BT_STATUS_NO_CONNECTION;
    }
    setPhoneKeepAlive(phone->cfg.addr, keepAlive != FALSE);
    return BT_STATUS_SUCCESS;
}

BtStatus DID_StartQuery(BtRemoteDevice* remDev, DidQueryCallback callback)
{
    recordCall("DID_StartQuery");
    StackLock stackLock;
    std::lock_guard<std::recursive_mutex> phonesLock(phonesMutex());
    std::lock_guard<std::recursive_mutex> lock(clientMutex);
    for (const auto& query : didQueries()) {
        if (query->token.rm == remDev) {
            return BT_STATUS_IN_PROGRESS;
        }
    }
    auto query = std::make_unique<DidQuery>();
    // Every PnP Information record with all its attributes.
    query->parms = {0x35, 0x03, 0x19, 0x12, 0x00, 0xFF, 0xFF, 0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF};
    query->callback = callback;
    query->token.rm = remDev;
    query->token.type = BSQT_SERVICE_SEARCH_ATTRIB_REQ;
    query->token.parms = query->parms.data();
    query->token.plen = static_cast<U16>(query->parms.size());
    query->token.callback = didAnswer;
    query->token.context = query.get();
    SdpQueryToken* token = &query->token;
    didQueries().push_back(std::move(query));
    const BtStatus status = SDP_Query(token, BSQM_FIRST);
    if (status != BT_STATUS_PENDING) {
        states().erase(token);
        didQueries().pop_back();
    }
    return status;
}

} // extern "C"
