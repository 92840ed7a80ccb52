// The integration module between the SSE library and the echo cancellers.

#include "morvin/impl/media/ecnr/sse_integration_rtk52.h"

#include "morvin/impl/media/ecnr/SseLog.h"
#include "morvin/impl/media/ecnr/SseSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Gives a bare file name, to which loadDataset adds the folder. A use case without a dataset of
// its own answers nullptr, and setupSSE then goes on with an empty block instead of failing.
const char* datasetFile(int usecase)
{
    switch (usecase) {
    case kSseUsecaseHandsFreeBwe:
        return "RTK52V_HF_BT_TEL_BWE-WB.scd";
    case kSseUsecaseCarPlayTelephony:
        return "RTK52V_HF_CARPLAY_TEL-WB.scd";
    case kSseUsecaseCarPlayFaceTime:
        return "RTK52V_HF_CARPLAY_FT-SWB.scd";
    case kSseUsecaseCarPlaySiri:
        return "RTK52V_VR_CARPLAY_SIRI-SWB.scd";
    case kSseUsecaseVoiceRecognition:
        return "RTK52V_VR_VOCON_EXT.scd";
    case kSseUsecaseWakeUpWord:
        return "RTK52V_VOCON_WUW.scd";
    case kSseUsecaseAndroidAuto:
        return "RTK52V_VR_ANDROID_AUTO-WB.scd";
    default:
        return nullptr;
    }
}

constexpr const char* kBweDatasetFile = "dnn_bwe.scd";
// Microphone delay in samples at 24 kHz: 12.00 ms with the head unit's own amplifier, 7.50 ms
// with an external one.
constexpr uint32_t kDelayInternalAmplifier = 288;
constexpr uint32_t kDelayExternalAmplifier = 180;
constexpr int32_t kAmpInternal = 1;
constexpr int32_t kAmpExternal = 4;

// The function-local static keeps the string alive for the whole run, because
// file_sse_dataset_version holds only its c_str() pointer. A temporary string would leave that
// pointer dangling.
const std::string& datasetVersionPath()
{
    static const std::string path = morvin::sse::datasetVersionFile();
    return path;
}

// Clearing the pointer and size makes a second call harmless, since free accepts null; both
// loadDataset and destroySSE may meet a block that is already empty.
void freeBlock(SSEDataBlock& block)
{
    std::free(block.data);
    block.data = nullptr;
    block.size = 0;
}

// Reads a whole dataset file into `block`: 0, or 4 (no path), 2 (cannot open), 3 (empty or
// short read).
int ReadAllocConfigFile(const std::string& path, SSEDataBlock& block)
{
    if (path.empty()) {
        SSELOG(kSseLogError, "No config data file %s available. Continuing without ...\n", path.c_str());
        return 4;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        SSELOG(kSseLogError, "Error opening config data file %s. Continuing without ...\n", path.c_str());
        return 2;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        std::rewind(file);
    }
    // Sizes of 0 and a failed seek or ftell (-1) skip the allocation, and a failed malloc ends the
    // same way: data stays null, complete is false and the answer is 3.
    uint8_t* data = size > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    const bool complete = data != nullptr && std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    std::fclose(file);
    if (!complete) {
        std::free(data);
        SSELOG(kSseLogError, "Error reading config data from file %s. Continuing without ...\n", path.c_str());
        return 3;
    }
    // The block takes ownership of the memory only here, after a full read, so every error return
    // leaves it as it was. freeBlock releases it later.
    block.data = data;
    block.size = static_cast<size_t>(size);
    SSELOG(kSseLogInfo, "Config data has been loaded from file %s.\n", path.c_str());
    return 0;
}

// The dataset from the writable folder, else from the read-only one; the code of the last try.
int loadDataset(const char* name, SSEDataBlock& block, bool logFallback)
{
    // Releasing the old data first avoids a leak and means that a failure in both folders leaves
    // an empty block, not the dataset of an earlier use case.
    freeBlock(block);
    int code = ReadAllocConfigFile(morvin::sse::datasetDirectory() + name, block);
    if (code != 0) {
        if (logFallback) {
            SSELOG(kSseLogError, "Load dataset failed. re-open default dataset : %d\n", code);
        }
        code = ReadAllocConfigFile(morvin::sse::defaultDatasetDirectory() + name, block);
    }
    return code;
}

// Returns the caller's own buffer so that the call can stand inside a log statement. The buffer
// needs room for MAX_MESSAGE_LENGTH bytes, and the terminator set first gives an empty text if the
// library writes nothing.
const char* lastErrorText(SseHandle handle, char* buffer)
{
    buffer[0] = '\0';
    sseGetErrorMessage(handle, buffer, static_cast<uint32_t>(MAX_MESSAGE_LENGTH));
    return buffer;
}

// Creates, configures and initialises the library on the loaded dataset (under sse_mutex);
// the library's error, 0 on success.
int createLibrary(SSEProcessData* record, int usecase)
{
    int result = sseCreate(&record->handle, 0);
    if (result != 0) {
        SSELOG(kSseLogError, "sseCreate failed error : %d \n", result);
        return result;
    }
    result = sseSetConfigData(record->handle, record->dataset.data, record->dataset.size);
    if (result != 0) {
        SSELOG(kSseLogError, "sseSetConfigData failed error : %d \n", result);
        return result;
    }
    // The bandwidth extension needs a second dataset on top of the telephony one, and both must be
    // handed over before sseInitialize.
    if (usecase == kSseUsecaseHandsFreeBwe) {
        SSELOG(kSseLogInfo, "sseSetConfigData for ABE \n");
        loadDataset(kBweDatasetFile, record->bweDataset, false);
        result = sseSetConfigData(record->handle, record->bweDataset.data, record->bweDataset.size);
        if (result != 0) {
            SSELOG(kSseLogError, "sseSetConfigData for ABE failed error : %d\n", result);
            return result;
        }
    }
    result = sseInitialize(record->handle);
    if (result != 0) {
        char message[64];
        SSELOG(kSseLogError, "sseInitialize failed with error number %d and error message \"%s\" \n", result,
               lastErrorText(record->handle, message));
    }
    return result;
}

// Must be called with sse_mutex held, and the mutex kept while the handle is in use; otherwise
// destroySSE could take the handle away between the check and the library call.
bool ready(const SSEProcessData* record)
{
    return record != nullptr && record->handle != nullptr && IsSseinitialized == 1;
}

// Copies `count` samples into the circular buffer from `index` on, then the same span at `read`
// back over the frame, wrapping at the end of the circular buffer.
void delayChannel(int16_t* frame, int16_t* circular, int32_t writeIndex, int32_t readIndex)
{
    // The whole frame is stored before anything is read back, because with a delay shorter than a
    // frame the read span reaches into samples stored just now. With delay 180 the first frame
    // gives 180 zeros, and whatever room is left is filled from its own first samples.
    for (uint32_t i = 0; i < kSseFrameSamples; ++i) {
        circular[(static_cast<uint32_t>(writeIndex) + i) % kSseDelayBufferSamples] = frame[i];
    }
    for (uint32_t i = 0; i < kSseFrameSamples; ++i) {
        frame[i] = circular[(static_cast<uint32_t>(readIndex) + i) % kSseDelayBufferSamples];
    }
}

// Shared body of both frame calls. The mutex stays locked through sseProcess, so a tear-down waits
// for the frame to end. The result is -1 when the library is not set up, otherwise the library's
// own code.
int processFrame(SSEProcessData* record, const void* debugIO, bool delayMicrophones)
{
    pthread_mutex_lock(&sse_mutex);
    if (!ready(record)) {
        SSELOG(kSseLogError, "SSE is not ready \n");
        pthread_mutex_unlock(&sse_mutex);
        return -1;
    }
    if (delayMicrophones && delay_filter.enabled != 0) {
        // The delay must be smaller than the circular buffer: a delay equal to its size would wrap
        // the write position onto the read position and come out as none. Out of range, the frame
        // is still processed, only undelayed.
        if (delay_filter.delaySamples >= kSseDelayBufferSamples) {
            SSELOG(kSseLogError, "Delay count is out of range \n");
        } else {
            Apply_DelayFilter(record);
        }
    }
    const SseAudioIO io = AudioIO;
    const int result = sseProcess(record->handle, &io, debugIO);
    if (result != 0) {
        char message[64];
        SSELOG(kSseLogError, "sseProcess() failed with error %d and error message\n '%s': \n", result,
               lastErrorText(record->handle, message));
    }
    pthread_mutex_unlock(&sse_mutex);
    return result;
}

void initDebugLinkOnce(unsigned usecase)
{
    SSEDebugLink& link = sShared.debug;
    // A non-null rxRing marks the link as already set up, so later calls must not reset its stop
    // flags and semaphore under running threads.
    if (__atomic_load_n(&link.rxRing, __ATOMIC_ACQUIRE) != nullptr) {
        return;
    }
    SSELOG(kSseLogInfo, "Init Debug interface\n");
    link.txSema = nullptr;
    link.rxStop.store(0);
    link.txStop.store(0);
    link.spare = 0;
    link.connected.store(0);
    initDebugInterface(usecase);
}

// Flushes a file or folder to the disk; a path that cannot be opened is left.
void syncPath(const std::filesystem::path& path, bool folder)
{
    // Folders are opened and flushed too, because fsync on a file alone does not promise that its
    // entry in the folder reaches the disk. O_DIRECTORY makes the open fail if the path is
    // something else.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Flushes what a copy wrote, and no more: every file and folder below the target and the
// target itself. (A sync of the whole system would also wait for everything else that is
// being written on the machine.)
void syncTree(const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code forms keep the walk from throwing; an error while opening or advancing the
    // iterator ends it early, and the target itself is still flushed after the loop.
    for (fs::recursive_directory_iterator entry(target, error), end; !error && entry != end; entry.increment(error)) {
        const bool folder = entry->is_directory(error);
        if (folder || entry->is_regular_file(error)) {
            syncPath(entry->path(), folder);
        }
    }
    syncPath(target, true);
}

// Copies the read-only dataset folder into the writable one, file by file.
bool copyDatasets()
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = morvin::sse::datasetDirectory();
    fs::create_directories(target, error);
    // overwrite_existing replaces datasets of the same name, while files that exist only in the
    // writable folder stay there.
    fs::copy(morvin::sse::defaultDatasetDirectory(), target,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    syncTree(target);
    return !error;
}

} // namespace

extern "C" {

SSEShared sShared{};
// Guards sShared and the processing state: taken by the capture thread that feeds frames,
// the receive and transmit threads and the setup and tear-down callers; a leaf.
pthread_mutex_t sse_mutex = PTHREAD_MUTEX_INITIALIZER;
// 1 only from a successful setupSSE until the next destroySSE; a handle alone does not mean that
// the library can take frames.
uint8_t IsSseinitialized = 0;
// Set by setupSSE as soon as it starts, so it also names a use case whose setup then failed.
int32_t curUsecase = 0;
// The last use case given to initSSE, other than the debug-only one; GetSSEMode answers it.
int32_t previousUsecase = 0;
// The value of curUsecase at the last destroySSE, unlike previousUsecase, which initSSE sets.
int32_t prevUsecase = 0;
uint32_t enableABE = 1;
// 1 keeps multi-channel processing on and 4 turns it off; SetMultiChannelMode stores one of these
// two.
uint32_t enableMultiChannelProcessing = 1;
// Entry 0 is the default zone and entry 1 the requested one, which setupSSE sends for voice
// recognition and then sets back to the default.
uint32_t zoneinfo[4] = {3, 3, 3, 3};
int32_t ampType = kAmpInternal;
// Passed to the library as the length of the error text. The callers of lastErrorText use 64-byte
// buffers, so this must not grow beyond 64.
int32_t MAX_MESSAGE_LENGTH = 50;
const char* file_sse_dataset_version = datasetVersionPath().c_str();
// Points at the channel arrays inside the record given to setupSSE, so that record must outlive
// the processing.
SseAudioIO AudioIO{};
SseDelayFilter delay_filter{};
int16_t mic_buf[3][kSseChannelBufferBytes / 2];
int16_t ref1_buf[kSseChannelBufferBytes / 2];
int16_t ref2_buf[kSseChannelBufferBytes / 2];
int16_t recvin_buf[kSseChannelBufferBytes / 2];
int16_t micout_buf[kSseChannelBufferBytes / 2];
int16_t recvout_buf[kSseChannelBufferBytes / 2];

// Closes a library that is still open before setting up the new use case, since setupSSE creates a
// new handle over the old one. The debug-only use case leaves a running library alone. The
// returned block is the same whether setup worked or not; IsSseinitialized tells the difference.
SSEShared* initSSE(int usecase)
{
    SSELOG(kSseLogInfo, "main() : init SSE prev = %d, current = %d\n", previousUsecase, usecase);
    initDebugLinkOnce(static_cast<unsigned>(usecase));
    if (usecase != kSseUsecaseDebugOnly) {
        if (sShared.process.handle != nullptr) {
            closeSSE();
        }
        initAudioBuffer(&sShared.process, static_cast<unsigned>(usecase));
        if (setupSSE(&sShared.process, usecase) != 0) {
            SSELOG(kSseLogError, "main() : failed to setup SSE \n");
        }
        previousUsecase = usecase;
    }
    return &sShared;
}

// Clears the static channel buffers and points the record at them. It comes before setupSSE, so
// the first frame starts from silence instead of the previous use case's audio, and it takes the
// mutex because a frame may be using these buffers.
void initAudioBuffer(SSEProcessData* record, unsigned usecase)
{
    SSELOG(kSseLogInfo, "Memory allocation for ECNR usecase %d \n", usecase);
    if (record == nullptr) {
        return;
    }
    pthread_mutex_lock(&sse_mutex);
    std::memset(mic_buf, 0, sizeof mic_buf);
    std::memset(ref1_buf, 0, sizeof ref1_buf);
    std::memset(ref2_buf, 0, sizeof ref2_buf);
    std::memset(recvin_buf, 0, sizeof recvin_buf);
    std::memset(micout_buf, 0, sizeof micout_buf);
    std::memset(recvout_buf, 0, sizeof recvout_buf);
    for (int i = 0; i < 3; ++i) {
        record->micIn[i] = mic_buf[i];
    }
    record->recvIn[0] = recvin_buf;
    record->refIn[0] = ref1_buf;
    record->refIn[1] = ref2_buf;
    record->micOut[0] = micout_buf;
    record->recvOut[0] = recvout_buf;
    pthread_mutex_unlock(&sse_mutex);
}

// Loads the dataset, creates the library and sends the stored settings. Returns 0, a file code
// from loadDataset or the library's error. It does not close an earlier handle, so callers do that
// first.
int setupSSE(SSEProcessData* record, int usecase)
{
    if (record == nullptr) {
        SSELOG(kSseLogError, "pSSEProcessData must not be NULL \n");
        return 1;
    }
    pthread_mutex_lock(&sse_mutex);
    Update_DelayFilter();
    // The counts must agree with the pointers wired by initAudioBuffer: three microphones, two
    // references, and one each of receive input, microphone output and receive output.
    AudioIO = SseAudioIO{kSseFrameSamples, 3, 2, 1, 1, 1, record->micIn, record->refIn, record->recvIn, record->micOut,
                         record->recvOut};
    curUsecase = usecase;
    int result = 0;
    const char* name = datasetFile(usecase);
    if (name != nullptr) {
        result = loadDataset(name, record->dataset, true);
        if (result != 0) {
            SSELOG(kSseLogError, "sse loading dataset failed error : %d\n", result);
            pthread_mutex_unlock(&sse_mutex);
            return result;
        }
    } else {
        freeBlock(record->dataset);
    }
    uint32_t major = 0, minor = 0;
    const char* version = "";
    const char* comment = "";
    sseGetVersion(&major, &minor, &version, &comment);
    SSELOG(kSseLogInfo, "\nSSE version string:  %s\n", version != nullptr ? version : "");
    SSELOG(kSseLogInfo, "SSE version comment: %s\n", comment != nullptr ? comment : "");
    result = createLibrary(record, usecase);
    if (result != 0) {
        pthread_mutex_unlock(&sse_mutex);
        return result;
    }
    IsSseinitialized = 1;
    // The mutex must be free from here on: SetDataToSSE locks it itself, and locking this default,
    // non-recursive mutex twice in one thread would hang.
    pthread_mutex_unlock(&sse_mutex);

    // Only the switched-off state is sent, so with enableABE at 1 the library keeps what its
    // dataset and initialisation gave it. The multi-channel setting below is likewise sent only
    // when it is 4.
    if (usecase == kSseUsecaseHandsFreeBwe && enableABE == 0) {
        SSELOG(kSseLogInfo, "disable ABE \n");
        SetDataToSSE(record, kSseIdBandwidthExtension, &enableABE);
    }
    if ((usecase == kSseUsecaseVoiceRecognition || usecase == kSseUsecaseWakeUpWord) &&
        enableMultiChannelProcessing == 4) {
        SSELOG(kSseLogInfo, "disable MultiChannel setting = %d \n", enableMultiChannelProcessing);
        SetDataToSSE(record, kSseIdMultiChannel, &enableMultiChannelProcessing);
    }
    // A zone requested before voice recognition was loaded takes effect here, once. With default 3
    // and an earlier request for 1, voice recognition gets 1 and entry 1 then returns to 3;
    // another use case gets 3 and the request is dropped.
    SetDataToSSE(record, kSseIdActiveZone, usecase == kSseUsecaseVoiceRecognition ? &zoneinfo[1] : &zoneinfo[0]);
    zoneinfo[1] = zoneinfo[0];
    return 0;
}

// Runs under the mutex held by setupSSE. Zeroing the whole filter wipes the delayed samples and
// the frame count, so Apply_DelayFilter places its positions anew and no old audio leaks into the
// new use case.
void Update_DelayFilter()
{
    std::memset(&delay_filter, 0, sizeof delay_filter);
    FILE* marker = std::fopen(morvin::sse::externalAmplifierMarker().c_str(), "r");
    if (marker != nullptr) {
        std::fclose(marker);
        ampType = kAmpExternal;
    }
    delay_filter.delaySamples = ampType == kAmpInternal ? kDelayInternalAmplifier : kDelayExternalAmplifier;
    delay_filter.enabled = 1;
    delay_filter.type = 0;
    SSELOG(kSseLogInfo, "[SSE][AMP:%d][TYPE:%d 0:mic 1:ref] delay[%d] = %.2f ms \n", ampType, delay_filter.type,
           delay_filter.delaySamples, delay_filter.delaySamples / 24.0);
}

unsigned Apply_DelayFilter(SSEProcessData* record)
{
    // On the first frame the writer starts delaySamples ahead of the reader, which stands at 0
    // after the reset. Both then advance by one frame per call, so the distance, and with it the
    // delay, stays the same.
    if (delay_filter.framesProcessed == 0) {
        delay_filter.writeIndex = static_cast<int32_t>(delay_filter.delaySamples);
        SSELOG(kSseLogInfo, "[SSE][AMP:%d][TYPE:%d 0:mic 1:ref] Apply write[%d] read[%d] \n", ampType,
               delay_filter.type, delay_filter.writeIndex, delay_filter.readIndex);
    }
    // Type 0 delays the three microphones and type 1 the two references, in place; the reference
    // case shares the first two circular buffers, so one filter serves one type at a time.
    if (delay_filter.type == 0) {
        for (int channel = 0; channel < 3; ++channel) {
            delayChannel(record->micIn[channel], delay_filter.buffers[channel], delay_filter.writeIndex,
                         delay_filter.readIndex);
        }
    } else if (delay_filter.type == 1) {
        for (int channel = 0; channel < 2; ++channel) {
            delayChannel(record->refIn[channel], delay_filter.buffers[channel], delay_filter.writeIndex,
                         delay_filter.readIndex);
        }
    } else {
        SSELOG(kSseLogError, "[SSE] DelayType is wrong [%d] \n", delay_filter.type);
    }
    delay_filter.writeIndex = static_cast<int32_t>((delay_filter.writeIndex + kSseFrameSamples) % kSseDelayBufferSamples);
    delay_filter.readIndex = static_cast<int32_t>((delay_filter.readIndex + kSseFrameSamples) % kSseDelayBufferSamples);
    return ++delay_filter.framesProcessed;
}

int frameProcessSSE(SSEProcessData* record, const void* debugIO)
{
    return processFrame(record, debugIO, true);
}

// Same as frameProcessSSE but without the microphone delay, so the circular buffers and their
// positions stay as they are.
int frameProcessSSE_for_lvlchk(SSEProcessData* record, const void* debugIO)
{
    return processFrame(record, debugIO, false);
}

// The room needed at out depends on the id: 4 bytes for the zone and the lookback info, 40 for the
// statistics and the audio info. When the library is not ready or the id is unknown, out stays
// untouched, so callers preset it.
void GetDataFromSSE(SSEProcessData* record, unsigned id, unsigned channel, void* out)
{
    pthread_mutex_lock(&sse_mutex);
    if (ready(record) && out != nullptr) {
        // Starts as zeros, so words the library does not fill reach the caller as 0 and not as
        // stack contents.
        uint32_t words[10] = {};
        uint32_t size = 0;
        int result = 0;
        switch (id) {
        case kSseIdActiveZone:
            size = 4;
            result = sseGetData(record->handle, id, channel, &size, out, 4);
            SSELOG(kSseLogInfo, "Get Active Zone = 0x%02x\n", *static_cast<uint32_t*>(out));
            break;
        case kSseIdAsrAudioInfo:
        case kSseIdMicInStatistics:
        case kSseIdRefInStatistics:
            size = sizeof words;
            result = sseGetData(record->handle, id, channel, &size, words, sizeof words);
            std::memcpy(out, words, sizeof words);
            break;
        case kSseIdLookbackInfo:
            size = 8;
            result = sseGetData(record->handle, id, channel, &size, words, 8);
            // The library delivers 8 bytes, but only the first word is passed on, because
            // GetActiveSpeaker hands in a single 4-byte variable.
            std::memcpy(out, words, 4);
            SSELOG(kSseLogInfo, "SadLookBackInfo = 0x%02x\n", words[0]);
            break;
        default:
            break;
        }
        if (result != 0) {
            char message[64];
            SSELOG(kSseLogError, "GetDataFromSSE() 0x%08x failed with error %d and error message\n '%s': \n", id, result,
                   lastErrorText(record->handle, message));
        }
    }
    pthread_mutex_unlock(&sse_mutex);
}

// Id 0 resets the library and needs no value; the other known ids send one 4-byte word. Errors are
// only logged, so a caller that must know reads the value back, as SetActiveZoneByRequest does.
void SetDataToSSE(SSEProcessData* record, unsigned id, unsigned* value)
{
    pthread_mutex_lock(&sse_mutex);
    if (ready(record)) {
        int result = 0;
        const char* line = nullptr;
        switch (id) {
        case 0:
            result = sseReset(record->handle, 4);
            SSELOG(kSseLogInfo, "reset to SSE internal data err = %d \n", result);
            break;
        case kSseIdActiveZone:
            line = "Set Active Zone : 0x%02x, err = %d \n";
            break;
        case kSseIdBandwidthExtension:
            line = "Set ABE = %d, err = %d \n";
            break;
        case kSseIdLookbackInit:
            line = "Set lookback init = %d, err = %d \n";
            break;
        case kSseIdMultiChannel:
            line = "Set MultiChannel Setting = %d, err = %d \n";
            break;
        case kSseIdLookbackLength:
            line = "Set Lookback Length = %d, err = %d \n";
            break;
        case kSseIdLookbackEndTime:
            line = "Set LookbackEndtime = %d, err = %d \n";
            break;
        default:
            break;
        }
        // The log line doubles as the mark of a known id: without one, nothing is sent. A new id
        // therefore needs a line, with the value first and the error second.
        if (line != nullptr && value != nullptr) {
            uint32_t size = 4;
            result = sseSetData(record->handle, id, 0, &size, value, 4);
            SSELOG(kSseLogInfo, line, *value, result);
        }
        if (result != 0) {
            char message[64];
            SSELOG(kSseLogError, "SetDataToSSE() failed with error %d and error message\n '%s': \n", result,
                   lastErrorText(record->handle, message));
        }
    }
    pthread_mutex_unlock(&sse_mutex);
}

unsigned GetActiveSpeaker(SSEProcessData* record)
{
    unsigned word = 0;
    GetDataFromSSE(record, kSseIdLookbackInfo, 0, &word);
    SSELOG(kSseLogInfo, "Zone : Send Speaker to other service [active zone = 0x%02x, speaker = 0x%02x] \n", zoneinfo[1],
           word);
    return word;
}

// Stores the zone before checking the state, so a request that comes too early is kept for the
// next setupSSE. Once voice recognition runs, the zone is sent at once and read back; a failed
// read can leave 0, which is then logged as a mismatch.
void SetActiveZoneByRequest(SSEProcessData* record, unsigned zone)
{
    zoneinfo[1] = zone;
    if (curUsecase != kSseUsecaseVoiceRecognition || IsSseinitialized != 1) {
        SSELOG(kSseLogInfo, "Zone : ECNR parameter for VR is not loaded yet [0x%02x] \n", zone);
        return;
    }
    SetDataToSSE(record, kSseIdActiveZone, &zoneinfo[1]);
    unsigned read = 0;
    GetDataFromSSE(record, kSseIdActiveZone, 0, &read);
    if (read == zoneinfo[1]) {
        SSELOG(kSseLogInfo, "Zone : set Active zone by ASR [0x%02x] \n", read);
    } else {
        SSELOG(kSseLogInfo, "Zone : set Active zone by ASR FAILED 0x%02x 0x%02x \n", zoneinfo[1], read);
    }
}

// Stores the choice in any state and sends it at once only while the bandwidth-extension use case
// runs; otherwise setupSSE picks it up later.
void SetABEmode(SSEProcessData* record, unsigned on)
{
    SSELOG(kSseLogInfo, "change ABE setting = %d \n", on);
    enableABE = on;
    if (IsSseinitialized == 1 && curUsecase == kSseUsecaseHandsFreeBwe) {
        SSELOG(kSseLogInfo, "change ABE dynamically = %d \n", on);
        SetDataToSSE(record, kSseIdBandwidthExtension, &enableABE);
    }
}

// Any non-zero microphone state turns beamforming off (4), and 0 turns it on (1). Outside voice
// recognition and wake-up word the value is only stored for the next setup.
void SetMultiChannelMode(SSEProcessData* record, unsigned micState)
{
    if (micState != 0) {
        enableMultiChannelProcessing = 4;
        SSELOG(kSseLogInfo, "DISABLE Beamforming mic state = 0x%02x\n", micState);
    } else {
        enableMultiChannelProcessing = 1;
        SSELOG(kSseLogInfo, "ENABLE Beamforming \n");
    }
    if (IsSseinitialized == 1 &&
        (curUsecase == kSseUsecaseVoiceRecognition || curUsecase == kSseUsecaseWakeUpWord)) {
        SSELOG(kSseLogInfo, "change MultiChannel setting dynamically = %d \n", enableMultiChannelProcessing);
        SetDataToSSE(record, kSseIdMultiChannel, &enableMultiChannelProcessing);
    }
}

void SetLookbackWindow(SSEProcessData* record, unsigned window[2])
{
    SSELOG(kSseLogInfo, "Lookback window length= %d, endtime = %d \n", window[0], window[1]);
    // Values out of range are replaced by a default, not clamped to the nearest limit: a length of
    // 150 becomes 1000, and so does 6000.
    unsigned length = window[0] >= 200 && window[0] <= 5000 ? window[0] : 1000;
    SetDataToSSE(record, kSseIdLookbackLength, &length);
    // The end time goes out negated: 300 becomes -300, sent as the word 0xFFFFFED4, while 0 or
    // 5001 gives -800.
    const int32_t endTime = window[1] >= 1 && window[1] <= 5000 ? -static_cast<int32_t>(window[1]) : -800;
    unsigned endWord = static_cast<unsigned>(endTime);
    SetDataToSSE(record, kSseIdLookbackEndTime, &endWord);
}

// Each channel fills 40 bytes, so out needs 120 bytes, with channel 2 starting at byte 80.
void getMicInStatistics(SSEProcessData* record, void* out)
{
    for (unsigned channel = 0; channel < 3; ++channel) {
        GetDataFromSSE(record, kSseIdMicInStatistics, channel, static_cast<uint8_t*>(out) + 40 * channel);
    }
}

// Two reference channels of 40 bytes each, so out needs 80 bytes.
void getRefInStatistics(SSEProcessData* record, void* out)
{
    for (unsigned channel = 0; channel < 2; ++channel) {
        GetDataFromSSE(record, kSseIdRefInStatistics, channel, static_cast<uint8_t*>(out) + 40 * channel);
    }
}

// The size tells the caller whether to use out: 40 bytes during voice recognition, and 0
// otherwise, with out left untouched.
void GetAudioTypeForASR(SSEProcessData* record, int* size, void* out)
{
    if (curUsecase == kSseUsecaseVoiceRecognition) {
        SSELOG(kSseLogInfo, "BargeIn start \n");
        GetDataFromSSE(record, kSseIdAsrAudioInfo, 0, out);
        *size = 40;
    } else {
        SSELOG(kSseLogInfo, "BargeIn does NOT start \n");
        *size = 0;
    }
}

int destroySSE(SSEProcessData* record)
{
    pthread_mutex_lock(&sse_mutex);
    // Cleared under the mutex, so a thread that was waiting to process a frame finds the library
    // not ready and returns instead of using the handle.
    IsSseinitialized = 0;
    prevUsecase = curUsecase;
    if (record != nullptr) {
        freeBlock(record->dataset);
        freeBlock(record->bweDataset);
        try {
            if (sseDestroy(&record->handle) != 0) {
                // A failure or exception here is only logged. Letting the exception out would skip
                // the unlock below and block every later call on sse_mutex.
                SSELOG(kSseLogError, "ERROR in sseDestroy()\n");
            }
        } catch (...) {
            SSELOG(kSseLogError, "[BLAME] exception sseDestroy() !!!  \n");
        }
        // Dropped even when sseDestroy failed, so that ready refuses it and initSSE does not try
        // to close it again.
        record->handle = nullptr;
    }
    return pthread_mutex_unlock(&sse_mutex);
}

int closeSSE()
{
    destroySSE(&sShared.process);
    SSELOG(kSseLogInfo, "close SSE iError = %d\n", 0);
    return 0;
}

int GetSSEMode()
{
    return previousUsecase;
}

// Tries the dataset by really setting up the use case. Only the two dataset errors answer -1; any
// other failure answers 0 and shows up just in the log. previousUsecase stays as it was, so
// GetSSEMode does not report the use case tried here.
int ValidateSSEDataset(unsigned usecase)
{
    if (sShared.process.handle != nullptr) {
        closeSSE();
    }
    initAudioBuffer(&sShared.process, usecase);
    const int error = setupSSE(&sShared.process, static_cast<int>(usecase));
    const int result = error == kSseErrorDatasetInvalid || error == kSseErrorDatasetVersion ? -1 : 0;
    SSELOG(kSseLogInfo, "New SSE Dataset for %d, err = %d, ret = %d \n", usecase, error, result);
    return result;
}

void initSSEControl()
{
    // A missing or empty version file counts as version 0, which leads to a copy whenever the
    // built-in version is another number.
    int version = 0;
    FILE* file = std::fopen(file_sse_dataset_version, "rb");
    if (file != nullptr) {
        uint8_t byte = 0;
        if (std::fread(&byte, 1, 1, file) == 1) {
            version = byte;
        } else {
            SSELOG(kSseLogError, "fpReadVersion Error\n (%d)", 0);
        }
        std::fclose(file);
    }
    if (version == kSseDatasetVersion) {
        SSELOG(kSseLogInfo, "sse_dataset_version [tar_board:%d sw:%d] \n", kSseDatasetVersion, kSseDatasetVersion);
    } else {
        SSELOG(kSseLogInfo, "New file_sse_dataset_version[prev:%d new:%d] copy new dataset \n", version,
               kSseDatasetVersion);
        writeSSEDatasetVersion();
    }
    initDebugLinkOnce(kSseUsecaseWakeUpWord);
}

void writeSSEDatasetVersion()
{
    // The datasets are copied and flushed before the version is written. If the machine stops in
    // between, the old number is still in the file and the next initSSEControl copies again.
    copyDatasets();
    SSELOG(kSseLogInfo, "Copy new SSEDataset to data folder \n");
    const int fd = ::open(file_sse_dataset_version, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SSELOG(kSseLogError, "file_sse_dataset_version write open error!\n");
    } else {
        // The version is stored in one byte, so it must stay within 0 to 255: 256 would be stored
        // as 0, never match, and cause a copy at each start.
        const uint8_t byte = kSseDatasetVersion;
        if (::write(fd, &byte, 1) != 1) {
            SSELOG(kSseLogError, "file_sse_dataset_version write error (%d)\n", errno);
        }
        ::fsync(fd);
        ::close(fd);
        SSELOG(kSseLogInfo, "Write SSE_DATASET_VERSION(0x%02x) to file_sse_dataset_version\n", kSseDatasetVersion);
        // Flushes the folder as well, so that the entry of a newly created version file survives a
        // power loss.
        syncPath(std::filesystem::path(file_sse_dataset_version).parent_path(), true);
    }
}

} // extern "C"
