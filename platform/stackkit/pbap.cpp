// The kit's PBAP client: each host call becomes the OBEX request PBAP 1.2 describes (CONNECT with
// the phonebook target, SETPATH, GET of x-bt/phonebook, x-bt/vcard-listing or x-bt/vcard with its
// application parameters, ABORT, DISCONNECT), and each response of the phone becomes the client
// events in the order a host relies on: application parameters, data, then continue or the end.

#include "kit_record.h"
#include "obex_session.h"
#include "pbap_phone.h"

#include <stackkit/pbap.h>
#include <stackkit/pbap_control.h>

#include <cstring>
#include <map>
#include <memory>

namespace stackkit::pbap {
namespace {

using obex::Packet;

constexpr U8 kLocalDisconnect = 0x16;

struct Client {
    obex::ClientEnd end;
    PbapClientSession* record = nullptr;
    obex::Session* session = nullptr;
    bool obexConnected = false;
    bool connectAfterTransport = false;
    U32 connectionId = 0;
    U8 op = 0;
    bool aborting = false;
    bool awaitingContinue = false;
    std::vector<U8> objectName; // Unicode form, handed with each data event
    std::string password;
    std::string userId;
    bool challenged = false;
    obex::Digest nonce{};

    void report(PbapClientCallbackParms& parms)
    {
        parms.client = record;
        if (record->reg.callback != nullptr) {
            record->reg.callback(&parms);
        }
    }

    void report(U8 event, U8 oper)
    {
        PbapClientCallbackParms parms{};
        parms.event = event;
        parms.oper = oper;
        report(parms);
    }

    void aborted(U8 oper, U8 reason)
    {
        PbapClientCallbackParms parms{};
        parms.event = PBAP_EVENT_ABORTED;
        parms.oper = oper;
        parms.u.abortReason = reason;
        report(parms);
    }

    void sendConnect()
    {
        op = PBAPOP_CONNECT;
        session->request(obex::connectRequest(kTarget, challenged, nonce, password, userId));
    }

    Client()
    {
        end.onTransportUp = [this](obex::Session& s) { transportUp(s); };
        end.onTransportDown = [this](obex::Session& s, U8 reason) { transportDown(s, reason); };
        end.onResponse = [this](obex::Session& s, U8 request, const Packet& response) {
            responded(s, request, response);
        };
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void transportUp(obex::Session&)
    {
        Record r;
        phoneRecord(session->remote.addr, r);
        record->remoteVersion = r.version;
        record->remoteFeatures = r.features;
        record->remoteRepositories = r.repositories;
        report(PBAP_EVENT_TP_CONNECTED, 0);
        if (connectAfterTransport && obex::isOpen(session)) {
            connectAfterTransport = false;
            sendConnect();
        }
    }

    void transportDown(obex::Session&, U8 reason)
    {
        const U8 running = op;
        session = nullptr;
        obexConnected = false;
        connectAfterTransport = false;
        op = 0;
        aborting = false;
        awaitingContinue = false;
        if (running != 0 && running != PBAPOP_CONNECT && running != PBAPOP_DISCONNECT) {
            aborted(running, OBRC_LINK_DISCONNECT);
        }
        PbapClientCallbackParms parms{};
        parms.event = PBAP_EVENT_TP_DISCONNECTED;
        parms.u.discReason = reason;
        report(parms);
    }

    void responded(obex::Session&, U8 request, const Packet& response)
    {
        const U8 code = static_cast<U8>(response.code & 0x7F);
        if (request == obex::kOpAbort) {
            const U8 running = op;
            op = 0;
            aborting = false;
            aborted(running, code);
            return;
        }
        if (aborting) {
            return; // the answer to the request the abort ended
        }
        switch (op) {
        case PBAPOP_CONNECT:
            connectAnswered(response, code);
            break;
        case PBAPOP_DISCONNECT:
            op = 0;
            obexConnected = false;
            report(PBAP_EVENT_COMPLETE, PBAPOP_DISCONNECT);
            if (obex::isOpen(session)) {
                session->close(kLocalDisconnect, 0);
            }
            break;
        case PBAPOP_SET_PHONEBOOK:
            op = 0;
            if (code == OBRC_SUCCESS) {
                report(PBAP_EVENT_COMPLETE, PBAPOP_SET_PHONEBOOK);
            } else {
                aborted(PBAPOP_SET_PHONEBOOK, code);
            }
            break;
        case PBAPOP_PULL_PHONEBOOK:
        case PBAPOP_PULL_VCARD_LISTING:
        case PBAPOP_PULL_VCARD_ENTRY:
            pullAnswered(response, code);
            break;
        default:
            break;
        }
    }

    void connectAnswered(const Packet& response, U8 code)
    {
        op = 0;
        const obex::Header* challenge = response.find(obex::kHdrAuthChallenge);
        if (code == OBRC_SUCCESS) {
            const obex::Header* id = response.find(obex::kHdrConnectionId);
            connectionId = id != nullptr ? id->value : 0;
            obexConnected = true;
            if (challenged) {
                challenged = false;
                authResult(TRUE, 0);
            }
            report(PBAP_EVENT_COMPLETE, PBAPOP_CONNECT);
            return;
        }
        if (code == OBRC_UNAUTHORIZED && challenge != nullptr && obex::challengeNonce(*challenge, nonce)) {
            if (challenged) {
                authResult(FALSE, OBRC_UNAUTHORIZED);
            }
            challenged = true;
            report(PBAP_EVENT_AUTH_REQ, PBAPOP_CONNECT);
        }
        aborted(PBAPOP_CONNECT, code);
    }

    void authResult(BOOL success, U8 error)
    {
        PbapClientCallbackParms parms{};
        parms.event = PBAP_EVENT_AUTH_RESULT;
        parms.oper = PBAPOP_CONNECT;
        parms.u.auth.success = success;
        parms.u.auth.errCode = error;
        report(parms);
    }

    void pullAnswered(const Packet& response, U8 code)
    {
        const U8 running = op;
        if (code != OBRC_CONTINUE && code != OBRC_SUCCESS) {
            op = 0;
            aborted(running, code);
            return;
        }
        if (const obex::Header* params = response.find(obex::kHdrAppParams)) {
            paramsReceived(params->data);
        }
        for (const obex::Header& h : response.headers) {
            if ((h.id == obex::kHdrBody || h.id == obex::kHdrEndOfBody) && !h.data.empty()) {
                PbapClientCallbackParms parms{};
                parms.event = PBAP_EVENT_DATA_IND;
                parms.oper = running;
                parms.u.dataInd.name = objectName.data();
                parms.u.dataInd.buffer = h.data.data();
                parms.u.dataInd.len = static_cast<U16>(h.data.size());
                report(parms);
                if (op != running || aborting) {
                    return;
                }
            }
        }
        if (code == OBRC_CONTINUE) {
            awaitingContinue = true;
            report(PBAP_EVENT_CONTINUE, running);
            return;
        }
        op = 0;
        report(PBAP_EVENT_COMPLETE, running);
    }

    void paramsReceived(const std::vector<U8>& params)
    {
        PbapClientCallbackParms parms{};
        parms.event = PBAP_EVENT_PARAMS_RX;
        parms.oper = op;
        auto& p = parms.u.paramsRx;
        std::vector<U8> value;
        if (obex::findParam(params, kTagPhonebookSize, value) && value.size() == 2) {
            p.flags |= PBAP_PARAM_PHONEBOOK_SIZE;
            p.phonebookSize = static_cast<U16>((value[0] << 8) | value[1]);
        }
        if (obex::findParam(params, kTagNewMissedCalls, value) && value.size() == 1) {
            p.flags |= PBAP_PARAM_NEW_MISSED_CALLS;
            p.newMissedCalls = value[0];
        }
        const struct {
            U8 tag;
            U8 flag;
            U8* out;
        } ids[] = {{kTagDatabaseId, PBAP_PARAM_DATABASE_ID, p.databaseId},
                   {kTagPrimaryVersion, PBAP_PARAM_PRIMARY_VERSION, p.primaryVersion},
                   {kTagSecondaryVersion, PBAP_PARAM_SECONDARY_VERSION, p.secondaryVersion}};
        for (const auto& id : ids) {
            if (obex::findParam(params, id.tag, value) && value.size() == 16) {
                p.flags |= id.flag;
                std::memcpy(id.out, value.data(), 16);
            }
        }
        if (p.flags != 0) {
            report(parms);
        }
    }
};

std::map<const PbapClientSession*, std::unique_ptr<Client>> clients;
std::map<U8, ObStatus> refusals;

Client* clientOf(const PbapClientSession* record)
{
    auto found = clients.find(record);
    return found != clients.end() ? found->second.get() : nullptr;
}

// A scripted refusal of the host's call, taken once.
bool refused(U8 oper, ObStatus& status)
{
    auto found = refusals.find(oper);
    if (found == refusals.end()) {
        return false;
    }
    status = found->second;
    refusals.erase(found);
    return true;
}

// A text in the kit's string form (OBEX Unicode, terminated) as bytes with its terminator.
std::vector<U8> unicodeOf(const U8* name)
{
    std::vector<U8> out;
    if (name == nullptr) {
        return out;
    }
    for (size_t i = 0;; i += 2) {
        out.push_back(name[i]);
        out.push_back(name[i + 1]);
        if (name[i] == 0 && name[i + 1] == 0) {
            return out;
        }
    }
}

std::vector<U8> bytesOf(const char* text)
{
    return std::vector<U8>(text, text + std::strlen(text) + 1);
}

std::vector<U8> be16(U16 value)
{
    return {static_cast<U8>(value >> 8), static_cast<U8>(value & 0xFF)};
}

// The checks every request shares: a registered client with an OBEX connection and no request
// running.
ObStatus ready(Client* client, U8 oper)
{
    ObStatus status = OB_STATUS_SUCCESS;
    if (refused(oper, status)) {
        return status;
    }
    if (client == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    if (client->session == nullptr || !client->obexConnected) {
        return OB_STATUS_NO_CONNECT;
    }
    return client->op != 0 ? OB_STATUS_BUSY : OB_STATUS_PENDING;
}

ObStatus pull(Client* client, U8 oper, const U8* name, const char* type, const std::vector<U8>& params)
{
    const ObStatus status = ready(client, oper);
    if (status != OB_STATUS_PENDING) {
        return status;
    }
    client->objectName = unicodeOf(name);
    Packet get;
    get.code = obex::kOpGet | obex::kFinal;
    get.add32(obex::kHdrConnectionId, client->connectionId);
    get.add(obex::kHdrName, client->objectName);
    get.add(obex::kHdrType, bytesOf(type));
    get.add(obex::kHdrAppParams, params);
    client->op = oper;
    client->aborting = false;
    client->awaitingContinue = false;
    client->session->request(get);
    return OB_STATUS_PENDING;
}

// A 64-bit value the host gives least significant byte first, as the wire carries it.
std::vector<U8> bigEndian64(const U8 value64[8])
{
    std::vector<U8> value(8);
    for (int i = 0; i < 8; ++i) {
        value[static_cast<size_t>(i)] = value64[7 - i];
    }
    return value;
}

// The paging and selection parameters a phonebook and a listing pull share.
template <typename Parms>
void putPaging(std::vector<U8>& params, const Parms& parms)
{
    obex::putParam(params, kTagMaxListCount, be16(parms.maxListCount));
    obex::putParam(params, kTagListStartOffset, be16(parms.listStartOffset));
    obex::putParam(params, kTagResetNewMissedCalls, {parms.resetNewMissedCalls});
    obex::putParam(params, kTagVcardSelector, bigEndian64(parms.vcardSelector));
    obex::putParam(params, kTagVcardSelectorOperator, {parms.vcardSelectorOperator});
}

} // namespace

void resetClients()
{
    clients.clear();
    refusals.clear();
}

} // namespace stackkit::pbap

using namespace stackkit;
using stackkit::pbap::Client;

extern "C" {

BOOL PBAP_Init(void)
{
    recordCall("PBAP_Init");
    return TRUE;
}

ObStatus PBAP_RegisterClientEx(PbapClientSession* client, const PbapClientRegistration* reg)
{
    recordCall("PBAP_RegisterClientEx");
    obex::Lock lock;
    if (client == nullptr || reg == nullptr || reg->callback == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    if (pbap::clientOf(client) != nullptr) {
        return OB_STATUS_BUSY;
    }
    client->reg = *reg;
    auto state = std::make_unique<Client>();
    state->record = client;
    pbap::clients[client] = std::move(state);
    return OB_STATUS_SUCCESS;
}

ObStatus PBAP_DeregisterClient(PbapClientSession* client)
{
    recordCall("PBAP_DeregisterClient");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    if (state == nullptr) {
        return OB_STATUS_NOT_FOUND;
    }
    if (state->session != nullptr) {
        return OB_STATUS_BUSY;
    }
    pbap::clients.erase(client);
    return OB_STATUS_SUCCESS;
}

ObStatus PBAP_ClientConnect(PbapClientSession* client, const PbapConnectParms* parms)
{
    recordCall("PBAP_ClientConnect");
    obex::Lock lock;
    ObStatus status = OB_STATUS_SUCCESS;
    if (pbap::refused(PBAPOP_CONNECT, status)) {
        return status;
    }
    Client* state = pbap::clientOf(client);
    if (state == nullptr || parms == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    if (state->obexConnected) {
        return OB_STATUS_SUCCESS;
    }
    if (state->op != 0 || state->connectAfterTransport) {
        return OB_STATUS_BUSY;
    }
    if (state->session == nullptr) {
        state->challenged = false;
        state->connectAfterTransport = true;
        state->session = obex::open(parms->addr, pbap::kServerService, &state->end);
        client->cApp.obc.handle.session = state->session;
        return OB_STATUS_PENDING;
    }
    state->sendConnect();
    return OB_STATUS_PENDING;
}

ObStatus PBAP_ClientDisconnect(PbapClientSession* client)
{
    recordCall("PBAP_ClientDisconnect");
    obex::Lock lock;
    ObStatus status = OB_STATUS_SUCCESS;
    if (pbap::refused(PBAPOP_DISCONNECT, status)) {
        return status;
    }
    Client* state = pbap::clientOf(client);
    if (state == nullptr || state->session == nullptr) {
        return OB_STATUS_NO_CONNECT;
    }
    if (state->op != 0) {
        return OB_STATUS_BUSY;
    }
    if (!state->obexConnected) {
        state->session->close(pbap::kLocalDisconnect, 0);
        return OB_STATUS_PENDING;
    }
    state->op = PBAPOP_DISCONNECT;
    state->session->request(obex::connectionRequest(obex::kOpDisconnect, state->connectionId));
    return OB_STATUS_PENDING;
}

ObStatus PBAP_ClientTpDisconnect(PbapClientSession* client)
{
    recordCall("PBAP_ClientTpDisconnect");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    if (state == nullptr || state->session == nullptr) {
        return OB_STATUS_NO_CONNECT;
    }
    state->session->close(pbap::kLocalDisconnect, 0);
    return OB_STATUS_PENDING;
}

ObStatus PBAP_ClientAbort(PbapClientSession* client)
{
    recordCall("PBAP_ClientAbort");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    if (state == nullptr || state->session == nullptr || state->aborting ||
        (state->op != PBAPOP_PULL_PHONEBOOK && state->op != PBAPOP_PULL_VCARD_LISTING &&
         state->op != PBAPOP_PULL_VCARD_ENTRY)) {
        return OB_STATUS_FAILED;
    }
    // An abort empties the receive buffers and lets its own answer in, paused or not.
    state->aborting = true;
    state->session->dropHeld();
    state->session->rxPaused = false;
    state->session->request(obex::connectionRequest(obex::kOpAbort, state->connectionId));
    return OB_STATUS_SUCCESS;
}

ObStatus PBAP_ClientContinue(PbapClientSession* client)
{
    recordCall("PBAP_ClientContinue");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    if (state == nullptr || state->session == nullptr || !state->awaitingContinue || state->aborting) {
        return OB_STATUS_FAILED;
    }
    state->awaitingContinue = false;
    state->session->request(obex::connectionRequest(obex::kOpGet | obex::kFinal, state->connectionId));
    return OB_STATUS_SUCCESS;
}

ObStatus PBAP_SetPhonebook(PbapClientSession* client, const PbapSetPbParms* parms)
{
    recordCall("PBAP_SetPhonebook");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    const ObStatus status = pbap::ready(state, PBAPOP_SET_PHONEBOOK);
    if (status != OB_STATUS_PENDING) {
        return status;
    }
    if (parms == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    obex::Packet setPath;
    setPath.code = obex::kOpSetPath;
    setPath.add32(obex::kHdrConnectionId, state->connectionId);
    if (parms->flags == PBAP_SETPB_UP) {
        setPath.flags = obex::kSetPathBackup | obex::kSetPathNoCreate;
    } else {
        setPath.flags = obex::kSetPathNoCreate;
        // An empty name goes to the root.
        setPath.add(obex::kHdrName, parms->name != nullptr && parms->reset == 0 ? pbap::unicodeOf(parms->name)
                                                                                 : std::vector<U8>{});
    }
    state->op = PBAPOP_SET_PHONEBOOK;
    state->session->request(setPath);
    return OB_STATUS_PENDING;
}

ObStatus PBAP_PullPhonebook(PbapClientSession* client, const PbapPullPbParms* parms)
{
    recordCall("PBAP_PullPhonebook");
    obex::Lock lock;
    if (parms == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    std::vector<U8> params;
    obex::putParam(params, pbap::kTagFilter, pbap::bigEndian64(parms->filter));
    obex::putParam(params, pbap::kTagFormat, {parms->format});
    pbap::putPaging(params, *parms);
    return pbap::pull(pbap::clientOf(client), PBAPOP_PULL_PHONEBOOK, parms->name, "x-bt/phonebook", params);
}

ObStatus PBAP_PullVcardListing(PbapClientSession* client, const PbapPullVcardListingParms* parms)
{
    recordCall("PBAP_PullVcardListing");
    obex::Lock lock;
    if (parms == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    std::vector<U8> params;
    obex::putParam(params, pbap::kTagOrder, {parms->order});
    if (parms->searchValue != nullptr && parms->searchValueLen != 0) {
        obex::putParam(params, pbap::kTagSearchValue,
                       std::vector<U8>(parms->searchValue, parms->searchValue + parms->searchValueLen));
        obex::putParam(params, pbap::kTagSearchProperty, {parms->searchAttrib});
    }
    pbap::putPaging(params, *parms);
    return pbap::pull(pbap::clientOf(client), PBAPOP_PULL_VCARD_LISTING, parms->name, "x-bt/vcard-listing",
                      params);
}

ObStatus PBAP_PullVcardEntry(PbapClientSession* client, const PbapPullVcardEntryParms* parms)
{
    recordCall("PBAP_PullVcardEntry");
    obex::Lock lock;
    if (parms == nullptr) {
        return OB_STATUS_INVALID_PARM;
    }
    std::vector<U8> params;
    obex::putParam(params, pbap::kTagFilter, pbap::bigEndian64(parms->filter));
    obex::putParam(params, pbap::kTagFormat, {parms->format});
    return pbap::pull(pbap::clientOf(client), PBAPOP_PULL_VCARD_ENTRY, parms->name, "x-bt/vcard", params);
}

ObStatus PBAP_ClientSetAuthInfo(PbapClientSession* client, const PbapAuthInfo* info)
{
    recordCall("PBAP_ClientSetAuthInfo");
    obex::Lock lock;
    Client* state = pbap::clientOf(client);
    if (state == nullptr || info == nullptr || (info->password == nullptr && info->passwordLen != 0)) {
        return OB_STATUS_INVALID_PARM;
    }
    state->password.assign(reinterpret_cast<const char*>(info->password), info->passwordLen);
    state->userId.assign(info->userId != nullptr ? reinterpret_cast<const char*>(info->userId) : "",
                         info->userId != nullptr ? info->userIdLen : 0);
    return OB_STATUS_SUCCESS;
}

U32 STACKKIT_PbapHeldResponses(void)
{
    obex::Lock lock;
    U32 held = 0;
    for (const auto& [record, client] : pbap::clients) {
        if (client->session != nullptr && obex::isOpen(client->session)) {
            held += static_cast<U32>(client->session->held.size());
        }
    }
    return held;
}

void STACKKIT_PbapRefuseNext(U8 oper, ObStatus status)
{
    obex::Lock lock;
    pbap::refusals[oper] = status;
}

} // extern "C"
