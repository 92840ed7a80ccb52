// The phonebook service on the kit's PBAP client: the calls that start folder changes and pulls,
// and the kit's client callback, which turns the phone's answers into worker codes, data events
// with their receive flow control, and the OBEX authentication the phone asks for.

#include <quenta/qjosal_heap.h>
#include <quenta/qjutf.h>
#include <quenta/qjutils.h>

#include "quenta/runtime/qjfree.h"
#include "quenta/base/qjcheck.h"
#include "quenta/phonebook/qjpimgr_internal.h"

#include <cstring>

namespace quenta::pim {
namespace {

constexpr uint8_t kVcard30 = 1;
constexpr uint8_t kNoCode = 0;

Channel* channelOfClient(const PbapClientSession* client)
{
    for (Channel& channel : vars.channels) {
        if (&channel.client == client) {
            return &channel;
        }
    }
    return nullptr;
}

void putFilter(uint8_t out[8], uint32_t low)
{
    std::memset(out, 0, 8);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(low >> (8 * i));
    }
}

// Accepted requests set the running response code; refused ones give the converted status.
QJSTATUS_t accepted(Channel& channel, ObStatus answer)
{
    if (answer == OB_STATUS_PENDING) {
        channel.lastObexCode = OBRC_SUCCESS;
        return QJSTATUS_OK;
    }
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(answer);
    if (status == QJSTATUS_OK) {
        channel.lastObexCode = OBRC_SUCCESS;
    }
    return status;
}

void logFeatures(uint32_t features)
{
    auto yes = [features](int bit) { return (features & (1u << bit)) != 0 ? "YES" : "NO"; };
    PIM_LOG(QJLOG_LEVEL_DEBUG,
            "PBAP Supported Features:\n\t Downloading: %s\n\t Browsing: %s\n\t Caller ID: %s\n\t Unique ID: %s\n\t "
            "Default Image Format: %s\n\t Enhanced Missed Calls: %s\n\t Database ID: %s\n\t Version Counter ID: %s\n",
            yes(0), yes(1), yes(6), yes(7), yes(9), yes(5), yes(2), yes(3));
}

void transportConnected(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    channel.authAttempts = 0;
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP TP connect event, profile: %d pb %d sim %d", id,
            channel.client.remoteVersion, channel.client.remoteRepositories & 1,
            (channel.client.remoteRepositories >> 1) & 1);
    channel.profileVersion = channel.client.remoteVersion;
    logFeatures(channel.client.remoteFeatures);
    for (int i = 0; i < 4; ++i) {
        channel.repositories[i] = 0;
        channel.repositories[4 + i] = 1;
    }
    channel.lastDisconnectReason = 0;
    for (int i = 0; i < 4; ++i) {
        channel.repositories[i] = (channel.client.remoteRepositories >> i) & 1;
    }
    channel.pbapConnected = 1;
}

void transportDisconnected(Channel& channel, uint8_t reason)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP TP disconnect reason: %d activeDisconnect %d currentPimState %d",
            id, reason, channel.activeDisconnect, channel.state);
    const bool hadObex = channel.obexConnected != 0;
    channel.obexConnected = 0;
    channel.byte255 = 255;
    if (channel.disconnectHandled != 0) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Ignoring this disconnect, already handling disconnect", id);
        return;
    }
    channel.disconnectHandled = 1;
    channel.lastDisconnectReason = reason;
    uint32_t code = kCodeDisconnected;
    if (reason == PBAP_DISC_NO_SERVICE_RECORD) {
        PIM_LOG(QJLOG_LEVEL_INFO,
                "PIM - (chn = %d) PBAP not found to be supported (no SDP record), currentPimState = %d", id,
                channel.state);
        channel.tryNextMethod = 1;
        code = kCodeChangeMethod;
    } else {
        if (reason == 0) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Unknown disconnect", id);
        }
        if (hadObex) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnected after valid PBAP/OBEX connection", id);
        } else if (channel.state == kConnecting && channel.activeDisconnect == 0) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnect event when trying to connect", id);
            if (channel.settings.tryNextOnConnectFailure != 0) {
                PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Settings mandate to try next method", id);
                channel.tryNextMethod = 1;
                code = kCodeChangeMethod;
            } else {
                PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Settings mandate to consider this a reject", id);
                code = kCodeRejected;
            }
        }
    }
    channel.pbapConnected = 0;
    invokeWorker(id, code);
}

void setFolderComplete(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    if (channel.state == kInitialFolder) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP set phonebook event, state ChangeInitialFolder", id);
        QJ_CHECK(kModule, channel.pbName != nullptr && std::strcmp(channel.pbName, "telecom") == 0,
                 "pbName == telecom");
        invokeWorker(id, kCodeConnected);
        return;
    }
    channel.current = channel.next;
    if (channel.operation == kOpList || channel.operation == kOpGet) {
        navigateToAndGet(channel);
    } else if (channel.pbName == nullptr) {
        // At the root after a failed request: down into "telecom" again.
        channel.pbName = "telecom";
        invokeWorker(id, kCodeFolderReset);
    } else {
        channel.returningToTelecom = false;
    }
}

// The phonebook's size, missed calls and identifiers as the phone last reported them.
void fillPhonebookInfo(QJPIM_ServiceData& data, const Channel& channel)
{
    data.newMissedCalls = channel.newMissedCalls;
    data.phonebookSize = channel.phonebookSize;
    std::memcpy(data.databaseIdentifier, channel.databaseIdentifier, 16);
    std::memcpy(data.primaryVersionCounter, channel.primaryVersionCounter, 16);
    std::memcpy(data.secondaryVersionCounter, channel.secondaryVersionCounter, 16);
}

// A kit request that names the channel's folder or object, in the kit's string form.
template <typename Parms, typename Request>
QJSTATUS_t requestNamed(Channel& channel, Parms& parms, Request request)
{
    uint8_t* name = QJUTILS_CreateGoepStrFromUtf8(channel.pbName);
    parms.name = name;
    const QJSTATUS_t status = accepted(channel, request(&channel.client, &parms));
    QJOSAL_Free(name);
    return status;
}

// What a download and a listing ask the phone for: the part of the list, the reset of the missed
// calls, and the selection of vCards.
template <typename Parms>
void putListWindow(Parms& parms, const Channel& channel)
{
    parms.maxListCount = channel.maxListCount;
    parms.listStartOffset = channel.listStartOffset;
    parms.resetNewMissedCalls = static_cast<U8>(channel.resetNewMissedCalls);
    std::memcpy(parms.vcardSelector, channel.vcardSelector, 8);
    parms.vcardSelectorOperator = channel.vcardSelectorOperator;
}

void complete(Channel& channel, uint8_t oper)
{
    const uint8_t id = indexOf(channel);
    QJPIM_ServiceData data{};
    data.id = channel.serviceId;
    switch (oper) {
    case PBAPOP_CONNECT:
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP OBEX connect event", id);
        channel.obexConnected = 1;
        channel.remoteRole = 128;
        channel.byte255 = 255;
        invokeWorker(id, kCodeInitialFolder);
        return;
    case PBAPOP_DISCONNECT:
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP OBEX disconnect event", id);
        return;
    case PBAPOP_SET_PHONEBOOK:
        setFolderComplete(channel);
        return;
    case PBAPOP_PULL_PHONEBOOK:
    case PBAPOP_PULL_VCARD_LISTING: {
        // The end record of a download or a listing carries the phonebook's figures.
        const bool listing = oper == PBAPOP_PULL_VCARD_LISTING;
        data.dataKind = listing ? QJPIM_DATA_LISTING_END : QJPIM_DATA_END;
        fillPhonebookInfo(data, channel);
        sendEvent(QUENTA_EVENT_SERVICE_DATA, listing ? QJPIM_FID_GET_LIST : QJPIM_FID_REFRESH, &data, sizeof data);
        invokeWorker(id, listing ? kCodeListComplete : kCodeRefreshComplete);
        return;
    }
    case PBAPOP_PULL_VCARD_ENTRY:
        data.dataKind = QJPIM_DATA_END;
        std::memcpy(data.databaseIdentifier, channel.databaseIdentifier, 16);
        std::memset(data.primaryVersionCounter, 0xFF, 16);
        std::memset(data.secondaryVersionCounter, 0xFF, 16);
        sendEvent(QUENTA_EVENT_SERVICE_DATA, QJPIM_FID_GET, &data, sizeof data);
        invokeWorker(id, kCodeGetComplete);
        return;
    default:
        return;
    }
}

void connectAborted(Channel& channel, uint8_t reason)
{
    const uint8_t id = indexOf(channel);
    if (reason != OBRC_UNAUTHORIZED) {
        return;
    }
    channel.connectParms.value = 12;
    std::memcpy(channel.connectParms.addr.addr, channel.remote, sizeof channel.connectParms.addr.addr);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Trying to connect with OBEX authentication!", id);
    if (channel.authAttempts < kMaxAuthAttempts) {
        ++channel.authAttempts;
        const ObStatus answer = PBAP_ClientConnect(&channel.client, &channel.connectParms);
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP_ClientConnect returned %d", id, answer);
        return;
    }
    PIM_LOG(QJLOG_LEVEL_WARNING, "Maximum attempts (%u) for reconnection exceeded. Service will be disconnected",
            kMaxAuthAttempts);
    invokeWorker(id, kCodeForceDisconnect);
}

void aborted(Channel& channel, uint8_t oper, uint8_t reason)
{
    const uint8_t id = indexOf(channel);
    switch (oper) {
    case PBAPOP_CONNECT:
        connectAborted(channel, reason);
        return;
    case PBAPOP_SET_PHONEBOOK:
        PIM_LOG(QJLOG_LEVEL_VERBOSE, "PIM - PBAPOP_SET_PHONEBOOK - (chn = %d) PBAP abort reason: 0x%02X", id, reason);
        channel.lastObexCode = reason;
        if (channel.operation == kOpGet) {
            invokeWorker(id, kCodeGetFailed);
        } else if (channel.operation == kOpList) {
            invokeWorker(id, kCodeListFailed);
        } else if (channel.returningToTelecom) {
            channel.returningToTelecom = false;
        } else if (channel.state == kInitialFolder) {
            // The first folder refused: the connection cannot serve requests.
            invokeWorker(id, kCodeForceDisconnect);
        }
        return;
    case PBAPOP_PULL_PHONEBOOK:
        PIM_LOG(QJLOG_LEVEL_VERBOSE, "PIM - PBAPOP_PULL_PHONEBOOK - (chn = %d) PBAP abort reason: 0x%02X", id, reason);
        channel.lastObexCode = reason;
        invokeWorker(id, kCodeRefreshFailed);
        return;
    case PBAPOP_PULL_VCARD_LISTING:
        PIM_LOG(QJLOG_LEVEL_VERBOSE, "PIM - PBAPOP_PULL_VCARD_LISTING - (chn = %d) PBAP abort reason: 0x%02X", id,
                reason);
        channel.lastObexCode = reason;
        invokeWorker(id, kCodeListFailed);
        return;
    case PBAPOP_PULL_VCARD_ENTRY:
        PIM_LOG(QJLOG_LEVEL_VERBOSE, "PIM - PBAPOP_PULL_VCARD_ENTRY - (chn = %d) PBAP abort reason: 0x%02X", id,
                reason);
        channel.lastObexCode = reason;
        invokeWorker(id, kCodeGetFailed);
        return;
    default:
        return;
    }
}

void dataReceived(Channel& channel, const PbapClientCallbackParms& parms)
{
    char* name = QJUTILS_CreateUtf8FromGoepStr(parms.u.dataInd.name);
    const bool same = name != nullptr && channel.pbName != nullptr &&
                      QJUTF_Compare8(reinterpret_cast<const uint8_t*>(name),
                                     reinterpret_cast<const uint8_t*>(channel.pbName)) == 0;
    QJOSAL_Free(name);
    if (!same || parms.u.dataInd.len == 0) {
        return;
    }
    auto* buffer = static_cast<uint8_t*>(QJOSAL_Malloc(parms.u.dataInd.len));
    if (buffer == nullptr) {
        PIM_LOG(QJLOG_LEVEL_ERROR, "PIM - no memory for %u bytes of data", parms.u.dataInd.len);
        return;
    }
    std::memcpy(buffer, parms.u.dataInd.buffer, parms.u.dataInd.len);
    uint32_t fid = 0;
    uint32_t kind = 0;
    if (channel.state == kDownloading) {
        fid = QJPIM_FID_REFRESH;
        kind = QJPIM_DATA_VCARD;
    } else if (channel.state == kListing) {
        fid = QJPIM_FID_GET_LIST;
        kind = QJPIM_DATA_LISTING;
    } else if (channel.state == kGetting) {
        fid = QJPIM_FID_GET;
        kind = QJPIM_DATA_VCARD;
    } else {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM data received in state %d", channel.state);
        QJOSAL_Free(buffer);
        return;
    }
    Locked locked;
    ++channel.buffersOutstanding;
    ObexAppHandle* obex = &GOEP_GetObexClient(&channel.client.cApp)->handle;
    if (channel.buffersOutstanding > kFlowPauseAbove && channel.pausedClient == nullptr &&
        OBEX_IsRxFlowAvailable(obex)) {
        channel.pausedClient = obex;
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - PBAP flow pause (%d)", channel.buffersOutstanding);
        OBEX_PauseRxFlow(obex);
    }
    const uint16_t outstanding = channel.buffersOutstanding;
    channel.transferProgress = 1;
    locked.unlock();
    PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - PBAP flow pending (%d)", outstanding);
    QJPIM_ServiceData data{};
    data.id = channel.serviceId;
    data.length = parms.u.dataInd.len;
    data.buffer = buffer;
    data.dataKind = kind;
    fillPhonebookInfo(data, channel);
    if (QJWORKER_GenerateServiceEvent(QUENTA_EVENT_SERVICE_DATA, fid, &data, sizeof data, QUENTA_SERVICE_PIM) !=
        QJSTATUS_OK) {
        // The application never saw the buffer: it is not outstanding.
        QJOSAL_Free(buffer);
        Locked locked;
        if (channel.buffersOutstanding > 0) {
            --channel.buffersOutstanding;
        }
    }
}

void paramsReceived(Channel& channel, const PbapClientCallbackParms& parms)
{
    const auto& p = parms.u.paramsRx;
    channel.phonebookSize = (p.flags & PBAP_PARAM_PHONEBOOK_SIZE) != 0 ? p.phonebookSize : 0;
    channel.newMissedCalls = (p.flags & PBAP_PARAM_NEW_MISSED_CALLS) != 0 ? p.newMissedCalls : 0;
    const struct {
        uint8_t flag;
        const uint8_t* in;
        uint8_t* out;
    } ids[] = {{PBAP_PARAM_DATABASE_ID, p.databaseId, channel.databaseIdentifier},
               {PBAP_PARAM_PRIMARY_VERSION, p.primaryVersion, channel.primaryVersionCounter},
               {PBAP_PARAM_SECONDARY_VERSION, p.secondaryVersion, channel.secondaryVersionCounter}};
    for (const auto& id : ids) {
        if ((p.flags & id.flag) != 0) {
            std::memcpy(id.out, id.in, 16);
        } else {
            std::memset(id.out, 0xFF, 16);
        }
    }
}

void answerAuthentication(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP event : PBAP_EVENT_AUTH_REQ", id);
    // The password comes from the settings; it is never logged.
    PbapAuthInfo info{};
    info.password = reinterpret_cast<const U8*>(channel.settings.obexPassword);
    info.passwordLen = static_cast<U8>(strnlen(channel.settings.obexPassword, QJPIM_PASSWORD_LENGTH));
    const ObStatus answer = PBAP_ClientSetAuthInfo(&channel.client, &info);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP_ClientSetAuthInfo returned %d", id, answer);
}

} // namespace

void pbapClientCallback(PbapClientCallbackParms* parms)
{
    // A transport the kit takes down after the module stopped reaches no channel.
    if (!vars.initialised) {
        return;
    }
    Channel* found = parms != nullptr ? channelOfClient(parms->client) : nullptr;
    if (found == nullptr) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM Channel not found in PBAP CB!");
        return;
    }
    Channel& channel = *found;
    const uint8_t id = indexOf(channel);
    switch (parms->event) {
    case PBAP_EVENT_TP_CONNECTED:
        transportConnected(channel);
        break;
    case PBAP_EVENT_TP_DISCONNECTED:
        transportDisconnected(channel, parms->u.discReason);
        break;
    case PBAP_EVENT_COMPLETE:
        complete(channel, parms->oper);
        break;
    case PBAP_EVENT_ABORTED:
        aborted(channel, parms->oper, parms->u.abortReason);
        break;
    case PBAP_EVENT_CONTINUE:
        PBAP_ClientContinue(&channel.client);
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - PBAP continue (%d)", channel.buffersOutstanding);
        {
            Locked locked;
            channel.transferProgress = 1;
        }
        break;
    case PBAP_EVENT_PARAMS_RX:
        paramsReceived(channel, *parms);
        break;
    case PBAP_EVENT_DATA_IND:
        dataReceived(channel, *parms);
        break;
    case PBAP_EVENT_AUTH_RESULT:
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) PBAP event : PBAP_EVENT_AUTH_RESULT", id);
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Success: %d, error code: %d", id, parms->u.auth.success,
                parms->u.auth.errCode);
        break;
    case PBAP_EVENT_AUTH_REQ:
        answerAuthentication(channel);
        break;
    default:
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Unhandled PBAP event: %d", id, parms->event);
        break;
    }
}

QJSTATUS_t changeFolder(Channel& channel)
{
    QJ_CHECK(kModule, vars.initialised && channel.initialised != 0, "initialised");
    if (channel.pbapConnected == 0) {
        return QJSTATUS_NO_CONNECTION;
    }
    PbapSetPbParms parms{};
    uint8_t* name = nullptr;
    if (channel.pbName != nullptr && std::strcmp(channel.pbName, "..") == 0) {
        parms.flags = PBAP_SETPB_UP;
    } else if (channel.pbName == nullptr) {
        parms.flags = PBAP_SETPB_DOWN_OR_ROOT;
        parms.reset = 1;
    } else {
        parms.flags = PBAP_SETPB_DOWN_OR_ROOT;
        name = QJUTILS_CreateGoepStrFromUtf8(channel.pbName);
        parms.name = name;
    }
    const QJSTATUS_t status = accepted(channel, PBAP_SetPhonebook(&channel.client, &parms));
    quenta::freeOptional(name);
    return status;
}

QJSTATUS_t pbapRefresh(Channel& channel)
{
    if (channel.vcardSelectorOperator > 1) {
        return QJSTATUS_INVALID_PARAMETER;
    }
    if (channel.storage > QJPIM_STORAGE_COMBINED ||
        (channel.storage <= QJPIM_STORAGE_FAVOURITES && channel.repositories[channel.storage] == 0)) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    channel.pbName = refreshObject(channel.storage);
    resetFlow(channel);
    resetPhonebookInfo(channel);
    PbapPullPbParms parms{};
    putFilter(parms.filter, channel.filter);
    parms.format = kVcard30;
    putListWindow(parms, channel);
    return requestNamed(channel, parms, PBAP_PullPhonebook);
}

QJSTATUS_t pbapGetList(Channel& channel)
{
    resetFlow(channel);
    if (channel.storage > QJPIM_STORAGE_COMBINED) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    channel.pbName = entryFolder(channel.storage);
    resetPhonebookInfo(channel);
    PbapPullVcardListingParms parms{};
    putListWindow(parms, channel);
    return requestNamed(channel, parms, PBAP_PullVcardListing);
}

QJSTATUS_t pbapGet(Channel& channel)
{
    resetFlow(channel);
    if (strnlen(channel.entryUid, sizeof channel.entryUid) == QJPIM_UID_LENGTH) {
        QJUTILS_snprintf(channel.entryName, sizeof channel.entryName, "X-BT-UID:%s", channel.entryUid);
    } else {
        char hex[33] = {};
        QJUTILS_128BitToAsciiHex(channel.entryHandle[0], channel.entryHandle[1], hex);
        QJUTILS_snprintf(channel.entryName, sizeof channel.entryName, "%s.vcf", hex);
    }
    channel.pbName = channel.entryName;
    PbapPullVcardEntryParms parms{};
    parms.format = kVcard30;
    return requestNamed(channel, parms, PBAP_PullVcardEntry);
}

} // namespace quenta::pim
