// The phonebook service's worker: each posted code of a channel is carried out here, one at a
// time: connecting with the configured access methods, the first folder, navigation to the
// request's folder, the downloads, listings and entries with their results, aborts, and the
// normal and forced disconnections with the events that report them.

#include <quenta/qjdb.h>
#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/runtime/qjfree.h"
#include "quenta/base/qjcheck.h"
#include "quenta/phonebook/qjpimgr_internal.h"

#include <stackkit/remote.h>

#include <cstring>

namespace quenta::pim {
namespace {

constexpr uint32_t kStateListComplete = 7; // never entered; refused by the abort as done

// What a worker code hands to the events it sends.
struct Records {
    QJPIM_RequestResult result;
    QJPIM_DisconnectInfo disconnect;
};

void resetAfterDisconnect(Channel& channel)
{
    channel.state = kCreated;
    channel.returningToTelecom = false;
    channel.activeDisconnect = 0;
    channel.currentMethod = 0;
    channel.extraAttempts = 0;
    channel.internalAbortPending = 0;
    channel.authAttempts = 0;
}

void sendDisconnected(Records& r, uint32_t fid, QJSTATUS_t status, uint8_t hciError)
{
    r.disconnect.status = status;
    r.disconnect.hciError = hciError;
    sendEvent(QUENTA_EVENT_SERVICE_DISCONNECTED, fid, &r.disconnect, sizeof r.disconnect);
}

// After a transfer's end: a disconnection that waited for it goes on.
void continueDisconnect(Channel& channel)
{
    if (channel.activeDisconnect != 0 && channel.disconnectAttempts == kWaitForAbort) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) We are disconnecting aswell, go to disconnect", indexOf(channel));
        channel.disconnectAttempts = 0;
        invokeWorker(indexOf(channel), kCodeDisconnect);
    }
}

void setMethodUuid(Channel& channel)
{
    if (channel.currentMethod == QJPIM_METHOD_PBAP) {
        channel.profileUuid = kUuidPbap;
    } else if (channel.currentMethod == 2) {
        channel.profileUuid = kUuidMethod2;
    }
}

void connectInternal(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now connecting PIM method %d...", id, channel.currentMethod);
    channel.state = kConnecting;
    if (channel.activeDisconnect != 0) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnect has been called, do not proceed to connect", id);
        if (channel.disconnectCheck == QJJOBQ_ID_INVALID) {
            invokeWorker(id, kCodeDisconnected);
        }
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Internal connect (currentPimState = %d extraAttempt = %d)", id,
            channel.state, channel.extraAttempts);
    BD_ADDR address{};
    std::memcpy(address.addr, channel.remote, sizeof address.addr);
    if (ME_FindRemoteDeviceP(&address) == nullptr) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) No ACL connection to device, do not proceed", id);
        invokeWorker(id, kCodeDisconnected);
        return;
    }
    if (channel.currentMethod != QJPIM_METHOD_PBAP) {
        invokeWorker(id, kCodeChangeMethod);
        return;
    }
    channel.profileUuid = kUuidPbap;
    if (channel.pbapConnected != 0) {
        invokeWorker(id, kCodeDisconnected);
        return;
    }
    channel.disconnectHandled = 0;
    channel.authAttempts = 0;
    channel.connectParms.value = 12;
    std::memcpy(channel.connectParms.addr.addr, channel.remote, sizeof channel.connectParms.addr.addr);
    const ObStatus answer = PBAP_ClientConnect(&channel.client, &channel.connectParms);
    if (answer == OB_STATUS_PENDING) {
        std::memcpy(channel.connAddress, channel.remote, sizeof channel.connAddress);
        return;
    }
    const QJSTATUS_t status = QJUTILS_ConvertBlueSdkStatus(answer);
    if (status == QJSTATUS_NOT_SUPPORTED) {
        invokeWorker(id, kCodeChangeMethod);
    } else if (status != QJSTATUS_OK) {
        invokeWorker(id, kCodeDisconnected);
    }
}

void changeFolderInternal(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now changing folder", id);
    channel.state = kInitialFolder;
    if (channel.activeDisconnect != 0) {
        // The OBEX connection is up: the disconnection asked for ends it, and the kit's end of the
        // transport reports it. Reported here, it would come while the kit still holds the
        // client, whose deletion the kit then refuses.
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnect has been called, do not proceed to connect", id);
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Internal change folder (chn = %d currentMethod = %d currentPimState = %d)", id,
            channel.currentMethod, channel.state);
    if (channel.currentMethod != QJPIM_METHOD_PBAP) {
        invokeWorker(id, kCodeConnected);
        return;
    }
    channel.pbName = "telecom";
    const QJSTATUS_t status = changeFolder(channel);
    if (status == QJSTATUS_NOT_SUPPORTED) {
        invokeWorker(id, kCodeConnected);
    } else if (status != QJSTATUS_OK) {
        // A first folder the kit refuses ends the connection.
        invokeWorker(id, kCodeDisconnected);
    }
}

void connected(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Connected to PIM method %d", id, channel.currentMethod);
    if (channel.state != kConnecting && channel.state != kInitialFolder) {
        return;
    }
    channel.state = kConnected;
    invokeWorker(id, kCodeReportConnection);
    std::memcpy(channel.connAddress, channel.remote, sizeof channel.connAddress);
    channel.target = channel.current = channel.next = Position{1, 0};
    channel.operation = 0;
    resetPhonebookInfo(channel);
    QJPIM_ConnectInfo info{};
    info.id = channel.serviceId;
    std::memcpy(info.address, channel.remote, sizeof info.address);
    sendEvent(QUENTA_EVENT_SERVICE_CONNECTED, QJPIM_FID_CONNECT, &info, sizeof info);
}

void reportConnection(Channel& channel)
{
    QJPIM_UpdateInfo update{};
    update.id = channel.serviceId;
    update.one = 1;
    update.method = channel.currentMethod;
    update.oneAgain = 1;
    if (channel.currentMethod == QJPIM_METHOD_PBAP) {
        std::memcpy(update.repositories, channel.repositories, sizeof update.repositories);
    }
    update.profileVersion = channel.profileVersion;
    update.supportedFeatures = channel.client.remoteFeatures;
    sendEvent(QUENTA_EVENT_SERVICE_UPDATED, QJPIM_FID_NONE, &update, sizeof update);
}

void stopMethods(Channel& channel)
{
    channel.currentMethod = 0;
    channel.profileUuid = 0;
    const bool noneLeft = channel.activeDisconnect == 0 && channel.tryNextMethod != 0;
    invokeWorker(indexOf(channel), noneLeft ? kCodeMethodNotSupported : kCodeDisconnected);
}

void changeMethod(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Changing method from %d", id, channel.currentMethod);
    if (channel.activeDisconnect != 0) {
        ++channel.methodIndex;
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Will not continue due to disconnect active", id);
        stopMethods(channel);
        return;
    }
    if (channel.currentMethod == channel.prevSuccessfulMethod && channel.prevSuccessfulMethod != 0 &&
        channel.extraAttempts < channel.settings.maxExtraAttempts) {
        ++channel.extraAttempts;
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Will try again on prev successful method %d, extra attempt #%d", id,
                channel.currentMethod, channel.extraAttempts);
        invokeWorker(id, kCodeConnect);
        return;
    }
    ++channel.methodIndex;
    if (channel.methodIndex < 3 && channel.settings.methods[channel.methodIndex] != 0) {
        if (channel.currentMethod == channel.prevSuccessfulMethod && channel.prevSuccessfulMethod != 0) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Will not continue since we have failed prev successful method",
                    id);
            stopMethods(channel);
            return;
        }
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Method %d not supported, changing to next method", id,
                channel.currentMethod);
        channel.currentMethod = channel.settings.methods[channel.methodIndex];
        setMethodUuid(channel);
        invokeWorker(id, kCodeConnect);
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Out of methods, stopping", id);
    stopMethods(channel);
}

void methodNotSupported(Channel& channel, Records& r)
{
    stopDisconnectCheck(channel, false);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) No support of this method %d", indexOf(channel), channel.currentMethod);
    sendDisconnected(r, QJPIM_FID_CONNECT, QJSTATUS_NOT_SUPPORTED, 0);
    resetAfterDisconnect(channel);
}

// The checks a download, a listing and an entry share before they reach the kit.
QJSTATUS_t transferChecks(Channel& channel, const char* what)
{
    if (channel.state != kConnected) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Not in correct state to proceed");
        return QJSTATUS_NO_CONNECTION;
    }
    if (channel.activeDisconnect != 0) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnect has been called, do not proceed", indexOf(channel));
        return QJSTATUS_BUSY;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Internal %s (chn = %d currentMethod = %d currentPimState = %d)", what,
            indexOf(channel), channel.currentMethod, channel.state);
    if (channel.currentMethod != QJPIM_METHOD_PBAP) {
        return QJSTATUS_NOT_SUPPORTED;
    }
    return channel.pbapConnected != 0 ? QJSTATUS_OK : QJSTATUS_NO_CONNECTION;
}

// The kit's answers to a pull come on the kit's thread, perhaps before the kit's call returns
// here: the channel is in its transfer state before the request goes out, and back when the kit
// refuses it.
QJSTATUS_t startTransfer(Channel& channel, uint32_t state, QJSTATUS_t (*pull)(Channel&))
{
    channel.state = state;
    const QJSTATUS_t status = pull(channel);
    if (status != QJSTATUS_OK) {
        channel.state = kConnected;
        return status;
    }
    if (channel.refreshTimeoutMs != 0) {
        startRefreshCheck(channel, false, 2 * channel.refreshTimeoutMs);
    }
    return QJSTATUS_OK;
}

void refreshInternal(Channel& channel)
{
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now starting to refresh PIM method %d...", indexOf(channel),
            channel.currentMethod);
    QJSTATUS_t status = transferChecks(channel, "refresh");
    if (status == QJSTATUS_OK) {
        status = startTransfer(channel, kDownloading, pbapRefresh);
    }
    if (status == QJSTATUS_OK) {
        return;
    }
    sendResult(channel, QJPIM_FID_REFRESH, status);
}

void getListInternal(Channel& channel)
{
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now getting card list", indexOf(channel));
    QJSTATUS_t status = transferChecks(channel, "get card listing");
    if (status == QJSTATUS_OK) {
        status = startTransfer(channel, kListing, pbapGetList);
    }
    if (status == QJSTATUS_OK) {
        return;
    }
    channel.operation = kOpIdle;
    sendResult(channel, QJPIM_FID_GET_LIST, status);
}

void getInternal(Channel& channel)
{
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now getting card", indexOf(channel));
    QJSTATUS_t status = transferChecks(channel, "get card");
    if (status == QJSTATUS_OK) {
        status = startTransfer(channel, kGetting, pbapGet);
    }
    if (status == QJSTATUS_OK) {
        return;
    }
    channel.operation = kOpIdle;
    sendResult(channel, QJPIM_FID_GET, status);
}

void transferComplete(Channel& channel, uint32_t code)
{
    const uint8_t id = indexOf(channel);
    stopRefreshCheck(channel, false);
    uint32_t fid = QJPIM_FID_REFRESH;
    if (code == kCodeRefreshComplete) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Refresh complete PIM method %d", id, channel.currentMethod);
        channel.internalAbortPending = 0;
        fid = channel.abortRequested != 0 ? QJPIM_FID_REFRESH_ABORT : QJPIM_FID_REFRESH;
    } else if (code == kCodeListComplete) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) GetList complete PIM method %d", id, channel.currentMethod);
        if (channel.pPhonebookSize != nullptr) {
            *channel.pPhonebookSize = channel.phonebookSize;
        }
        channel.internalAbortPending = 0;
        channel.operation = kOpIdle;
        fid = QJPIM_FID_GET_LIST;
    } else {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Get complete PIM method %d", id, channel.currentMethod);
        channel.internalAbortPending = 0;
        channel.operation = kOpIdle;
        fid = QJPIM_FID_GET;
    }
    channel.abortRequested = 0;
    channel.state = kConnected;
    continueDisconnect(channel);
    sendResult(channel, fid, QJSTATUS_OK);
}

void refreshFailed(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    stopRefreshCheck(channel, false);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Refresh failed PIM method %d", id, channel.currentMethod);
    if (channel.state != kDownloading) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Refresh failed already handled", id);
        return;
    }
    QJSTATUS_t status = statusOfObexCode(channel.lastObexCode, QJSTATUS_OK);
    uint32_t fid = QJPIM_FID_REFRESH;
    if (channel.abortRequested != 0 && channel.internalAbortPending == 0) {
        fid = QJPIM_FID_REFRESH_ABORT;
    } else if (channel.internalAbortPending != 0 && status == QJSTATUS_OK) {
        status = QJSTATUS_REMOTE_TIMEOUT;
    }
    channel.state = kConnected;
    channel.abortRequested = 0;
    channel.internalAbortPending = 0;
    continueDisconnect(channel);
    sendResult(channel, fid, status);
}

void getFailed(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    stopRefreshCheck(channel, false);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Get Card or Card Listing failed", id);
    if (channel.operation != kOpList && channel.operation != kOpGet) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Get Card or Carfd Listing failed already handled", id);
        return;
    }
    const uint32_t fid = channel.operation == kOpGet ? QJPIM_FID_GET : QJPIM_FID_GET_LIST;
    // A request that failed before it reached the phone has no response code of its own.
    QJSTATUS_t status = statusOfObexCode(channel.lastObexCode, QJSTATUS_OK);
    if (status == QJSTATUS_OK) {
        status = QJSTATUS_ERROR;
    }
    channel.state = kConnected;
    channel.operation = kOpIdle;
    channel.abortRequested = 0;
    channel.internalAbortPending = 0;
    // Back to "telecom" through the root.
    channel.target = channel.current = channel.next = Position{1, 0};
    channel.pbName = nullptr;
    channel.returningToTelecom = true;
    invokeWorker(id, kCodeFolderReset);
    continueDisconnect(channel);
    sendResult(channel, fid, status);
}

void refreshAbortInternal(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Now aborting refresh of PIM method %d...", id, channel.currentMethod);
    QJSTATUS_t status = QJSTATUS_OK;
    if (channel.state <= kConnected || channel.state == kStateListComplete) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Not in correct state to proceed", id);
        status = QJSTATUS_NO_ACTION;
    } else {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Internal refresh abort ( chn = %d currentMethod = %d currentPimState = %d)",
                id, channel.currentMethod, channel.state);
        if (channel.currentMethod != QJPIM_METHOD_PBAP) {
            status = QJSTATUS_ERROR;
        } else if (channel.pbapConnected == 0) {
            status = QJSTATUS_NO_CONNECTION;
        } else if (PBAP_ClientAbort(&channel.client) == OB_STATUS_SUCCESS) {
            // The end comes with the kit's abort event.
            startRefreshCheck(channel, true, kAbortCheckMs);
            return;
        } else {
            status = QJSTATUS_ERROR;
        }
    }
    continueDisconnect(channel);
    sendResult(channel, QJPIM_FID_REFRESH_ABORT, status);
}

void disconnectInternal(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    if (channel.activeDisconnect == 0) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Active disconnect cancelled", id);
        return;
    }
    const uint32_t state = channel.state;
    if (state == kConnecting || state == kConnected || state == kInitialFolder) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Doing normal disconnect", id);
        ++channel.disconnectAttempts;
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Internal disconnect (chn = %d currentMethod = %d attempt = %d)", id,
                channel.currentMethod, channel.disconnectAttempts);
        bool started = false;
        ObStatus answer = OB_STATUS_FAILED;
        if (channel.currentMethod == QJPIM_METHOD_PBAP) {
            answer = PBAP_ClientDisconnect(&channel.client);
            if (answer == OB_STATUS_NO_CONNECT) {
                if (channel.disconnectHandled != 0) {
                    PIM_LOG(QJLOG_LEVEL_INFO, "PIM-PBAP disconnection already handled");
                } else {
                    PIM_LOG(QJLOG_LEVEL_INFO, "PIM-PBAP - (chn = %d) Nothing to disconnect", id);
                    channel.obexConnected = 0;
                    channel.pbapConnected = 0;
                    started = true;
                }
            } else {
                started = QJUTILS_ConvertBlueSdkStatus(answer) == QJSTATUS_OK;
            }
        }
        if (started) {
            PIM_LOG(QJLOG_LEVEL_INFO,
                    "PIM - (chn = %d) Disconnection started OK, set long timeout to see that its succeeds", id);
            channel.disconnectAttempts = 2;
            startDisconnectCheck(channel, kDisconnectCheckMs);
        } else {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnection failed (%d), set short timeout to try again", id,
                    answer);
            startDisconnectCheck(channel, kDisconnectRetryMs);
        }
        return;
    }
    if (state == kDownloading || state == kListing || state == kGetting) {
        if (channel.abortRequested == 0 && channel.internalAbortPending == 0) {
            channel.internalAbortPending = 1;
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Refresh is active, abort before disconnect", id);
            invokeWorker(id, kCodeRefreshAbort);
        } else {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Waiting for refresh abort to complete", id);
        }
        channel.disconnectAttempts = kWaitForAbort;
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Active disconnect not needed", id);
    channel.activeDisconnect = 0;
}

void forceDisconnect(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    if (channel.state < kConnecting) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Force disconnect not needed", id);
        channel.activeDisconnect = 0;
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Doing force disconnect", id);
    PIM_LOG(QJLOG_LEVEL_NOTICE, "PIM - Force disconnect timeout (chn = %d currentMethod = %d)", id,
            channel.currentMethod);
    if (channel.currentMethod == QJPIM_METHOD_PBAP) {
        const ObStatus answer = PBAP_ClientTpDisconnect(&channel.client);
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - PBAP_ClientTpDisconnect (chn = %d) status %d", id, answer);
        if (answer == OB_STATUS_NO_CONNECT) {
            PIM_LOG(QJLOG_LEVEL_WARNING,
                    "Force disconnection when PIM is already offline (did we not get PBAP_EVENT_TP_DISCONNECTED?). "
                    "Just cleaning up.");
            channel.obexConnected = 0;
            channel.pbapConnected = 0;
            channel.disconnectHandled = 1;
            invokeWorker(id, kCodeDisconnected);
        }
    } else if (channel.currentMethod == 2) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM -  (chn = %d) Force disconnect AT, should not be reached", id);
    } else {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM -  (chn = %d) Disconnect not needed, idle", id);
    }
}

void rejected(Channel& channel, Records& r)
{
    const uint8_t id = indexOf(channel);
    stopDisconnectCheck(channel, false);
    if (channel.state != kConnecting) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnected/Rejected already handled", id);
        return;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d)  Disconnected/Rejected from method %d", id, channel.currentMethod);
    const QJSTATUS_t status = channel.currentMethod == QJPIM_METHOD_PBAP && channel.authAttempts >= kMaxAuthAttempts
                                  ? QJSTATUS_NO_ACCESS
                                  : QJSTATUS_NOT_ALLOWED;
    sendDisconnected(r, QJPIM_FID_CONNECT, status, 0);
    resetAfterDisconnect(channel);
}

void disconnected(Channel& channel, Records& r, bool remoteFailure)
{
    const uint8_t id = indexOf(channel);
    if (remoteFailure) {
        PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Remote failure method %d", id, channel.currentMethod);
    }
    stopDisconnectCheck(channel, false);
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - (chn = %d) Disconnected from method %d, pim state %d", id, channel.currentMethod,
            channel.state);
    if (channel.state == kDownloading) {
        stopRefreshCheck(channel, false);
        QJPIM_RequestResult result{channel.serviceId, QJSTATUS_OK};
        uint32_t fid = QJPIM_FID_REFRESH;
        bool send = true;
        if (channel.internalAbortPending != 0) {
            result.status = QJSTATUS_REMOTE_TIMEOUT;
        } else if (channel.abortRequested != 0) {
            fid = QJPIM_FID_REFRESH_ABORT;
        } else if (remoteFailure) {
            result.status = QJSTATUS_REMOTE_FAILURE;
        } else if (channel.activeDisconnect == 0) {
            result.status = QJSTATUS_NO_CONNECTION;
        } else {
            send = false;
        }
        if (send) {
            sendEvent(QUENTA_EVENT_FUNCTION_COMPLETE, fid, &result, sizeof result);
        }
    }
    uint32_t fid = QJPIM_FID_NONE;
    QJSTATUS_t status = QJSTATUS_OK;
    if (channel.activeDisconnect != 0) {
        fid = QJPIM_FID_DISCONNECT;
    } else if (channel.currentMethod == QJPIM_METHOD_PBAP && channel.authAttempts > 1) {
        fid = QJPIM_FID_CONNECT;
        status = QJSTATUS_NO_ACCESS;
    } else if (channel.state == kConnecting) {
        fid = QJPIM_FID_CONNECT;
        status = QJSTATUS_NO_CONNECTION;
    } else if (remoteFailure) {
        status = QJSTATUS_REMOTE_FAILURE;
    }
    uint8_t hciError = channel.internalAbortPending != 0 ? ME_GetLatestHciErrCode() : 0;
    if (channel.state != kConnecting && channel.currentMethod == QJPIM_METHOD_PBAP &&
        channel.lastDisconnectReason == 3) {
        status = QJSTATUS_NO_CONNECTION;
        hciError = ME_GetLatestHciErrCode();
    }
    sendDisconnected(r, fid, status, hciError);
    channel.operation = 0;
    resetAfterDisconnect(channel);
}

void runCode(Channel& channel, uint32_t code, Records& r)
{
    const uint8_t id = indexOf(channel);
    switch (code) {
    case kCodeReset:
        channel.state = kNotPrepared;
        break;
    case kCodeDeleted:
        if (channel.state == kCreated) {
            QUENTA_ServiceId old = channel.serviceId;
            channel.channelId = kNoChannel;
            channel.profileUuid = 0;
            channel.state = kFree;
            sendEvent(QUENTA_EVENT_SERVICE_DELETED, QJPIM_FID_DELETE, &old, sizeof old);
        }
        break;
    case kCodeCreated:
        if (channel.state == kCreating) {
            QJPIM_CreateInfo info{};
            info.id = id;
            info.service = QUENTA_SERVICE_PIM;
            info.context = channel.context;
            channel.state = kCreated;
            sendEvent(QUENTA_EVENT_SERVICE_CREATED, QJPIM_FID_CREATE, &info, sizeof info);
        }
        break;
    case kCodeConnect:
        connectInternal(channel);
        break;
    case kCodeConnected:
        connected(channel);
        break;
    case kCodeRefreshing:
        channel.state = kDownloading;
        break;
    case kCodeRefreshComplete:
    case kCodeListComplete:
    case kCodeGetComplete:
        transferComplete(channel, code);
        break;
    case kCodeReportConnection:
        reportConnection(channel);
        break;
    case kCodeMethodNotSupported:
        methodNotSupported(channel, r);
        break;
    case kCodeChangeMethod:
        changeMethod(channel);
        break;
    case kCodeInitialFolder:
        changeFolderInternal(channel);
        break;
    case kCodeFolderDown:
        if (channel.currentMethod == QJPIM_METHOD_PBAP) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM Change folder");
            if (changeFolder(channel) != QJSTATUS_OK) {
                PIM_LOG(QJLOG_LEVEL_ERROR, "PIM Change folder failed!");
                // The request that needed the folder ends here.
                invokeWorker(id, channel.operation == kOpGet ? kCodeGetFailed : kCodeListFailed);
            }
        }
        QJOSAL_Free(channel.heapFolder);
        channel.heapFolder = nullptr;
        channel.pbName = nullptr;
        break;
    case kCodeFolderReset:
        if (channel.currentMethod == QJPIM_METHOD_PBAP) {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM Reset folder");
            if (changeFolder(channel) != QJSTATUS_OK) {
                PIM_LOG(QJLOG_LEVEL_ERROR, "PIM Reset folder failed!");
                channel.returningToTelecom = false;
                if (channel.operation == kOpGet || channel.operation == kOpList) {
                    invokeWorker(id, channel.operation == kOpGet ? kCodeGetFailed : kCodeListFailed);
                }
            }
        }
        break;
    case kCodeRefresh:
        refreshInternal(channel);
        break;
    case kCodeRefreshAbort:
        refreshAbortInternal(channel);
        break;
    case kCodeRefreshFailed:
        refreshFailed(channel);
        break;
    case kCodeGetList:
        getListInternal(channel);
        break;
    case kCodeListFailed:
    case kCodeGetFailed:
        getFailed(channel);
        break;
    case kCodeGet:
        getInternal(channel);
        break;
    case kCodeDisconnect:
        disconnectInternal(channel);
        break;
    case kCodeForceDisconnect:
        forceDisconnect(channel);
        break;
    case kCodeDisconnected:
    case kCodeRemoteFailure:
        disconnected(channel, r, code == kCodeRemoteFailure);
        break;
    case kCodeRejected:
        rejected(channel, r);
        break;
    default:
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM - (chn = %d) Incorrect state!", id);
        break;
    }
}

} // namespace

void workerCallback(const QJWORKER_InvokeView_t* invoke)
{
    if (invoke == nullptr || invoke->param == nullptr) {
        PIM_LOG(QJLOG_LEVEL_WARNING, "PIM - No parameter to state machine");
        return;
    }
    struct {
        uint8_t channel;
        uint32_t code;
    } message{};
    readWorkerMessage(invoke->param, message.channel, message.code);
    StackLocked stack;
    if (!QJ_CHECK(kModule, message.channel < QJPIM_NUMBER_OF_CHANNELS, "chn < QJPIM_NUMBER_OF_CHANNELS") ||
        !vars.initialised) {
        return;
    }
    Channel& channel = vars.channels[message.channel];
    if (message.code < kCodeReportConnection) {
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Next state %d, current state %d", message.channel, message.code,
                channel.state);
    } else {
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Do pseudo state %d, current state %d", message.channel,
                message.code, channel.state);
    }
    Records r{};
    r.result = QJPIM_RequestResult{channel.serviceId, QJSTATUS_OK};
    r.disconnect.id = channel.serviceId;
    std::memcpy(r.disconnect.address, channel.remote, sizeof r.disconnect.address);
    runCode(channel, message.code, r);
    PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Now in state %d", message.channel, channel.state);
}

bool navigateToAndGet(Channel& channel)
{
    const uint8_t id = indexOf(channel);
    channel.current = channel.next;
    if (channel.target.storage != channel.current.storage || channel.target.depth < channel.current.depth) {
        channel.next.storage = channel.target.storage;
        if (channel.current.depth != 0) {
            channel.next.depth = 0;
            channel.pbName = nullptr;
            invokeWorker(id, kCodeFolderReset);
            return false;
        }
    }
    if (channel.target.depth == channel.current.depth) {
        if (channel.operation == kOpGet || channel.operation == kOpList) {
            invokeWorker(id, channel.operation == kOpGet ? kCodeGet : kCodeGetList);
        }
        return true;
    }
    const uint8_t nextDepth = static_cast<uint8_t>(channel.current.depth + 1);
    const char* folder = nullptr;
    if (nextDepth == channel.target.depth && channel.operation == kOpGet) {
        folder = entryFolder(channel.target.storage);
        if (folder == nullptr) {
            invokeWorker(id, kCodeGet);
            return true;
        }
    } else if (channel.target.storage == QJPIM_STORAGE_SIM) {
        folder = nextDepth == 1 ? "SIM1" : "telecom";
    } else {
        folder = "telecom";
    }
    channel.next.depth = nextDepth;
    channel.next.storage = channel.target.storage;
    quenta::freeOptional(channel.heapFolder);
    const size_t length = std::strlen(folder) + 1;
    channel.heapFolder = static_cast<char*>(QJOSAL_Malloc(static_cast<uint32_t>(length)));
    if (channel.heapFolder != nullptr) {
        std::memcpy(channel.heapFolder, folder, length);
    }
    channel.pbName = channel.heapFolder;
    invokeWorker(id, kCodeFolderDown);
    return false;
}

} // namespace quenta::pim
