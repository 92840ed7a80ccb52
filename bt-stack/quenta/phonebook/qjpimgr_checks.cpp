// The phonebook service's check jobs (each runs once): the refresh check that aborts a transfer which stopped
// making progress, the abort check that forces the transport down when an abort never ends, and
// the disconnect check that retries or forces a disconnection. They run as global jobs on the
// worker's job queue, on the library's clock, and only post worker codes.

#include "quenta/phonebook/qjpimgr_internal.h"
#include "quenta/base/qjcheck.h"

namespace quenta::pim {
namespace {

constexpr uint32_t kJobQueue = 4;

Channel& channelOf(void* param)
{
    return vars.channels[reinterpret_cast<uintptr_t>(param)];
}

void* paramOf(const Channel& channel)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(indexOf(channel)));
}

Boolean refreshTimeout(void* param);
Boolean refreshAbortTimeout(void* param);

// Queues the refresh check in place of one still queued.
void queueRefreshCheck(Channel& channel, bool abortCheck, uint32_t delayMs)
{
    Locked locked;
    uint32_t stopped = 0;
    if (channel.refreshCheck != QJJOBQ_ID_INVALID) {
        stopped = QJJOBQ_CancelJob(channel.refreshCheck, FALSE);
    }
    channel.refreshCheck = QJJOBQ_QueueGlobalJob(kJobQueue, delayMs, abortCheck ? refreshAbortTimeout : refreshTimeout,
                                                 paramOf(channel));
    QJ_CHECK(kModule, channel.refreshCheck != QJJOBQ_ID_INVALID, "refreshCheck != 0");
    PIM_LOG(QJLOG_LEVEL_DEBUG,
            "PIM - (chn = %d) Start refresh %s check (prev stop: %d res: %d) timeout: %d rfc: %d result: %d ft: %d",
            indexOf(channel), abortCheck ? "abort" : "", stopped, 0, delayMs, channel.refreshCheck != QJJOBQ_ID_INVALID,
            0, channel.transferProgress);
}

Boolean refreshTimeout(void* param)
{
    Channel& channel = channelOf(param);
    StackLocked stack;
    if (!vars.initialised) {
        return FALSE;
    }
    stopRefreshCheck(channel, true);
    Locked locked;
    if (channel.state == kDownloading && channel.abortRequested == 0) {
        if (channel.transferProgress != 0) {
            channel.transferProgress = 0;
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Refresh is running OK but not done, restart check)");
            // The progress flag stays clear: the next check sees only what came after this one.
            queueRefreshCheck(channel, false, channel.refreshTimeoutMs);
        } else {
            PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Refresh is not running OK - start aborting");
            channel.internalAbortPending = 1;
            invokeWorker(indexOf(channel), kCodeRefreshAbort);
        }
    }
    return FALSE;
}

Boolean refreshAbortTimeout(void* param)
{
    Channel& channel = channelOf(param);
    StackLocked stack;
    if (!vars.initialised) {
        return FALSE;
    }
    stopRefreshCheck(channel, true);
    if (channel.state == kDownloading || channel.state == kListing || channel.state == kGetting) {
        PIM_LOG(QJLOG_LEVEL_NOTICE, "PIM - Aborting refresh is not working, will force disconnect...");
        invokeWorker(indexOf(channel), kCodeForceDisconnect);
    }
    return FALSE;
}

Boolean disconnectTimeout(void* param)
{
    Channel& channel = channelOf(param);
    StackLocked stack;
    if (!vars.initialised) {
        return FALSE;
    }
    PIM_LOG(QJLOG_LEVEL_INFO, "PIM - Disconnect timeout (disconnectAttempts = %d)", channel.disconnectAttempts);
    stopDisconnectCheck(channel, true);
    invokeWorker(indexOf(channel), channel.disconnectAttempts < 2 ? kCodeDisconnect : kCodeForceDisconnect);
    return FALSE;
}

} // namespace

void startRefreshCheck(Channel& channel, bool abortCheck, uint32_t delayMs)
{
    Locked locked;
    channel.transferProgress = 1;
    queueRefreshCheck(channel, abortCheck, delayMs);
}


void stopRefreshCheck(Channel& channel, bool fromTimeout)
{
    Locked locked;
    if (fromTimeout) {
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Reset refresh check from timeout (stop: %d)", indexOf(channel), 0);
    } else if (channel.refreshCheck != QJJOBQ_ID_INVALID) {
        const uint32_t stopped = QJJOBQ_CancelJob(channel.refreshCheck, FALSE);
        if (stopped != 0) {
            PIM_LOG(QJLOG_LEVEL_WARNING, "PIM - (chn = %d) Could not cancel the refresh job!", indexOf(channel));
        }
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Stop refresh check (stop: %d)", indexOf(channel), stopped);
    }
    channel.refreshCheck = QJJOBQ_ID_INVALID;
}

void startDisconnectCheck(Channel& channel, uint32_t delayMs)
{
    Locked locked;
    uint32_t stopped = 0;
    if (channel.disconnectCheck != QJJOBQ_ID_INVALID) {
        stopped = QJJOBQ_CancelJob(channel.disconnectCheck, FALSE);
    }
    channel.disconnectCheck = QJJOBQ_QueueGlobalJob(kJobQueue, delayMs, disconnectTimeout, paramOf(channel));
    QJ_CHECK(kModule, channel.disconnectCheck != QJJOBQ_ID_INVALID, "disconnectCheck != 0");
    PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Start disc check (prev stop: %d result: %d) timeout: %d result: %d",
            indexOf(channel), stopped, 0, delayMs, channel.disconnectCheck != QJJOBQ_ID_INVALID);
}

void stopDisconnectCheck(Channel& channel, bool fromTimeout)
{
    Locked locked;
    if (fromTimeout) {
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Reset disc check from timeout (stop: %d)", indexOf(channel), 0);
    } else if (channel.disconnectCheck != QJJOBQ_ID_INVALID) {
        const uint32_t stopped = QJJOBQ_CancelJob(channel.disconnectCheck, FALSE);
        PIM_LOG(QJLOG_LEVEL_DEBUG, "PIM - (chn = %d) Stop disc check (stop: %d res: %d)", indexOf(channel), stopped, 0);
    }
    channel.disconnectCheck = QJJOBQ_ID_INVALID;
}

} // namespace quenta::pim
