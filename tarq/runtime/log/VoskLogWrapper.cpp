// The process-wide log sink.
#include "tarq/runtime/log/VoskLogWrapper.h"

#include "common/BootMarkerFile.h"

#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"
#include "tarq/runtime/config/QlmConfig.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vosk {

namespace {

constexpr int kChannel = 2816;
constexpr int kMarkerChannel = 3584;
constexpr size_t kMarkerMaxLength = 49;

int traceLevel(DltLogLevelType level)
{
    switch (level) {
    case DLT_LOG_FATAL: return plumex::kTraceFatal;
    case DLT_LOG_ERROR: return plumex::kTraceError;
    case DLT_LOG_WARN: return plumex::kTraceWarning;
    case DLT_LOG_INFO: return plumex::kTraceInfo;
    case DLT_LOG_DEBUG: return plumex::kTraceDebug;
    case DLT_LOG_VERBOSE: return plumex::kTraceVerbose;
    default: return plumex::kTraceDefault;
    }
}

std::string prefix(const char* method)
{
    return std::string("[QLMLOG][") + method + "] ";
}

} // namespace

VoskLogWrapper* VoskLogWrapper::mpDLTWrapper = nullptr;
pthread_mutex_t VoskLogWrapper::mMutex = PTHREAD_MUTEX_INITIALIZER;
std::mutex VoskLogWrapper::mMutexReg;

VoskLogWrapper* VoskLogWrapper::instance(bool trace)
{
    // In the daemon the first call comes during load, before any thread exists; the one-time
    // initialisation still keeps a program whose first lines come from several threads at once
    // to one wrapper.
    static VoskLogWrapper* const wrapper = mpDLTWrapper = new VoskLogWrapper(trace);
    // Read before written: every line passes here, and a store from every thread would make
    // the threads fight over the switch's cache line.
    if (trace && !wrapper->mTrace.load(std::memory_order_relaxed)) {
        wrapper->mTrace.store(true);
    }
    return wrapper;
}

VoskLogWrapper::VoskLogWrapper(bool trace)
    : mTrace(trace), mContext{}, mLineCut(false), mLevel(DLT_LOG_OFF), mAppRegistered(false)
{
}

VoskLogWrapper::~VoskLogWrapper() = default;

void VoskLogWrapper::registerApp(const char* appId, const char* /*description*/)
{
    std::lock_guard<std::mutex> lock(mMutexReg);
    const std::string id(appId != nullptr ? appId : "");
    if (std::find(mAppIds.begin(), mAppIds.end(), id) != mAppIds.end()) {
        if (mAppRegistered) {
            log(&mContext, DLT_LOG_DEBUG, prefix("registerApp"), "@@@ WARN. Duplicated appid:", id);
        }
        return;
    }
    // Said as the program registers, when it starts to run: not as the wrapper is made, which
    // happens while the program loads, also for --help and --version, which write no log line.
    if (mAppIds.empty()) {
        zq_log_print(__FILE__, "VoskLogWrapper", __LINE__, plumex::kTraceInfo, kChannel, 0, "Running with TRACE");
    }
    mAppIds.push_back(id);
    mAppRegistered = true;
}

void VoskLogWrapper::registerContext(DltContext& context, const char* contextId,
                                     const char* /*description*/)
{
    std::lock_guard<std::mutex> lock(mMutexReg);
    const std::string id(contextId != nullptr ? contextId : "");
    // Every object of the daemon registers its context, hundreds during start-up: the
    // bookkeeping lines are put together only when debug lines are written.
    const bool traced = mAppRegistered && isWritten(DLT_LOG_DEBUG);
    if (traced) {
        log(&mContext, DLT_LOG_DEBUG, prefix("registerContext"), "contextid:", id);
    }
    if (std::find(mContexts.begin(), mContexts.end(), &context) != mContexts.end()) {
        if (traced) {
            log(&mContext, DLT_LOG_DEBUG, prefix("registerContext"),
                "@@@ WARN. Duplicated contextid:", id);
        }
        return;
    }
    mContexts.push_back(&context);
    registerContext_l(context, id.c_str());
}

void VoskLogWrapper::registerContext_l(DltContext& context, const char* contextId)
{
    std::memset(context.contextID, 0, sizeof context.contextID);
    std::memcpy(context.contextID, contextId, std::min(std::strlen(contextId), sizeof context.contextID));
}

void VoskLogWrapper::unregisterContext(DltContext& context)
{
    std::lock_guard<std::mutex> lock(mMutexReg);
    auto found = std::find(mContexts.begin(), mContexts.end(), &context);
    if (found == mContexts.end()) {
        return;
    }
    if (mAppRegistered) {
        log(&mContext, DLT_LOG_DEBUG, prefix("unregisterContext"), "Found. Earse this.");
    }
    mContexts.erase(found);
}

void VoskLogWrapper::init(DltLogLevelType level, DltContext* /*context*/)
{
    pthread_mutex_lock(&mMutex);
    if (mTrace) {
        mLevel = level;
    }
}

bool VoskLogWrapper::isWritten(DltLogLevelType level) const
{
    return mTrace.load(std::memory_order_relaxed) && zq_log_is_enabled(traceLevel(level)) != 0;
}

void VoskLogWrapper::append(signed char value) { append(static_cast<int>(value)); }
void VoskLogWrapper::append(unsigned char value) { append(static_cast<unsigned>(value)); }
void VoskLogWrapper::append(short value) { append(static_cast<int>(value)); }
void VoskLogWrapper::append(unsigned short value) { append(static_cast<unsigned>(value)); }

template <typename Number>
void VoskLogWrapper::appendNumber_l(Number value)
{
    if (!mLineCut) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        mLine.append(digits, static_cast<std::size_t>(end - digits));
    }
}

void VoskLogWrapper::append(int value) { appendNumber_l(value); }
void VoskLogWrapper::append(unsigned int value) { appendNumber_l(value); }
void VoskLogWrapper::append(long value) { appendNumber_l(value); }
void VoskLogWrapper::append(unsigned long value) { appendNumber_l(value); }

void VoskLogWrapper::append(bool value)
{
    if (!mLineCut) {
        mLine += value ? '1' : '0';
    }
}

void VoskLogWrapper::append(const char*& value)
{
    // A null text cuts the line here: every later value is dropped.
    if (value == nullptr) {
        mLineCut = true;
        return;
    }
    if (!mLineCut) {
        mLine += value;
    }
}

void VoskLogWrapper::append(const std::string& value)
{
    if (!mLineCut) {
        mLine.append(value.data(), value.size());
    }
}

void VoskLogWrapper::send()
{
    if (mTrace) {
        send_trc();
    }
    mLine.clear();
    mLineCut = false;
    pthread_mutex_unlock(&mMutex);
}

void VoskLogWrapper::send_trc()
{
    zq_log_print(__FILE__, "send_trc", __LINE__, traceLevel(mLevel), kChannel, 0, "%s", mLine.c_str());
}

void VoskLogWrapper::placeMarker(const char* marker)
{
    const std::string name(marker != nullptr ? marker : "");
    log(&mContext, DLT_LOG_INFO, prefix("placeMarker"), "name:", name);
    const std::string kept = name.substr(0, kMarkerMaxLength);

    // The marker file belongs to the boot-time measurement: it is written only where it exists.
    // The projection service writes it too: each marker is appended as a line under its lock.
    const zorv::MarkerWrite written = zorv::appendBootMarker(QlmConfig::mBOOT_KPI_FILE, kept);
    if (written == zorv::MarkerWrite::Absent) {
        return;
    }
    if (written == zorv::MarkerWrite::Failed) {
        zq_log_print(__FILE__, "placeMarker", __LINE__, plumex::kTraceWarning, kMarkerChannel, 0,
                     "[RVC] failed to write place_marker, placeMarker()");
        log(&mContext, DLT_LOG_WARN, prefix("placeMarker"),
            "[RVC] failed to write place_marker, placeMarker()");
    }
    log(&mContext, DLT_LOG_DEBUG, prefix("placeMarker"), "file closed. name:", name);
}

} // namespace vosk
