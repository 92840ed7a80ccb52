#pragma once

// The integration module between the SSE library and the echo cancellers (HiCar and CarPlay):
// one process-wide processing context, datasets per use case loaded from files, a fixed delay
// line that aligns the microphones with the loudspeaker reference, frame processing and the
// library's run-time parameters. All exported under plain names.

#include "morvin/impl/media/ecnr/sse_main.h"
#include "platform/sse/SseLibrary.h"

#include <cstddef>
#include <cstdint>
#include <pthread.h>

// Use cases of the module (the dataset each loads is in the source).
enum SseUsecase : int {
    kSseUsecaseHandsFreeBwe = 1,
    kSseUsecaseCarPlayTelephony = 2,
    kSseUsecaseCarPlayFaceTime = 3,
    kSseUsecaseCarPlaySiri = 4,
    kSseUsecaseVoiceRecognition = 5,
    kSseUsecaseWakeUpWord = 6,
    kSseUsecaseAndroidAuto = 7,
    kSseUsecaseDebugOnly = 8,
};

constexpr int kSseChannelTableSize = 30;

struct SSEDataBlock {
    uint8_t* data;
    size_t size;
};

// The processing record handed to every function of the module.
struct SSEProcessData {
    SseHandle handle;
    SSEDataBlock dataset;
    SSEDataBlock bweDataset;
    int16_t* micIn[kSseChannelTableSize];
    int16_t* recvIn[kSseChannelTableSize];
    int16_t* refIn[kSseChannelTableSize];
    int16_t* micOut[kSseChannelTableSize];
    int16_t* recvOut[kSseChannelTableSize];
};

// The module's one context: the debug link, then the processing record.
struct SSEShared {
    SSEDebugLink debug;
    SSEProcessData process;
};
static_assert(offsetof(SSEShared, process) == 48, "the processing record starts at byte 48");
static_assert(offsetof(SSEShared, process.micIn) == 88, "microphone inputs at byte 88");
static_assert(offsetof(SSEShared, process.recvIn) == 328, "receive inputs at byte 328");
static_assert(offsetof(SSEShared, process.refIn) == 568, "reference inputs at byte 568");
static_assert(offsetof(SSEShared, process.micOut) == 808, "microphone outputs at byte 808");
static_assert(offsetof(SSEShared, process.recvOut) == 1048, "receive outputs at byte 1048");
static_assert(sizeof(SSEShared) == 1288, "layout of the shared record is fixed");

// SSE parameter ids.
enum : uint32_t {
    kSseIdActiveZone = 0x6E544A82,
    kSseIdBandwidthExtension = 0x3D42B42A,
    kSseIdMultiChannel = 0xE758A9E1,
    kSseIdLookbackLength = 0x7B01D7A0,
    kSseIdLookbackEndTime = 0x078FE6FD,
    kSseIdLookbackInit = 0xB9012AAB,
    kSseIdLookbackInfo = 0xF334732C,
    kSseIdMicInStatistics = 0x91F81CB4,
    kSseIdRefInStatistics = 0xB6C86258,
    kSseIdAsrAudioInfo = 0x8D5DE3D9,
};

// Samples of one channel in one frame, and of each channel buffer.
constexpr uint32_t kSseFrameSamples = 256;
constexpr uint32_t kSseChannelBufferBytes = 16384;
// Samples of each delay-line buffer.
constexpr uint32_t kSseDelayBufferSamples = 2048;
// The dataset version this module brings.
constexpr uint8_t kSseDatasetVersion = 7;

struct SseDelayFilter {
    uint8_t enabled;
    uint32_t type; // 0 microphones, 1 references
    uint32_t delaySamples;
    uint32_t framesProcessed;
    int32_t writeIndex;
    int32_t readIndex;
    int16_t buffers[3][kSseDelayBufferSamples];
};

extern "C" {
SSEShared* initSSE(int usecase);
int setupSSE(SSEProcessData* record, int usecase);
void initAudioBuffer(SSEProcessData* record, unsigned usecase);
int frameProcessSSE(SSEProcessData* record, const void* debugIO);
int frameProcessSSE_for_lvlchk(SSEProcessData* record, const void* debugIO);
void GetDataFromSSE(SSEProcessData* record, unsigned id, unsigned channel, void* out);
void SetDataToSSE(SSEProcessData* record, unsigned id, unsigned* value);
unsigned GetActiveSpeaker(SSEProcessData* record);
void SetActiveZoneByRequest(SSEProcessData* record, unsigned zone);
void SetABEmode(SSEProcessData* record, unsigned on);
void SetMultiChannelMode(SSEProcessData* record, unsigned micState);
void SetLookbackWindow(SSEProcessData* record, unsigned window[2]);
void getMicInStatistics(SSEProcessData* record, void* out);
void getRefInStatistics(SSEProcessData* record, void* out);
void GetAudioTypeForASR(SSEProcessData* record, int* size, void* out);
int destroySSE(SSEProcessData* record);
int closeSSE();
int GetSSEMode();
int ValidateSSEDataset(unsigned usecase);
void initSSEControl();
void writeSSEDatasetVersion();
void Update_DelayFilter();
unsigned Apply_DelayFilter(SSEProcessData* record);

extern SSEShared sShared;
// Guards sShared and the processing state (see its definition).
extern pthread_mutex_t sse_mutex;
extern uint8_t IsSseinitialized;
extern int32_t curUsecase;
extern int32_t previousUsecase;
extern int32_t prevUsecase;
extern uint32_t enableABE;
extern uint32_t enableMultiChannelProcessing;
extern uint32_t zoneinfo[4];
extern int32_t ampType;
extern int32_t MAX_MESSAGE_LENGTH;
extern const char* file_sse_dataset_version;
extern SseAudioIO AudioIO;
extern SseDelayFilter delay_filter;
// The channel buffers the caller fills before a frame and reads after it.
extern int16_t mic_buf[3][kSseChannelBufferBytes / 2];
extern int16_t ref1_buf[kSseChannelBufferBytes / 2];
extern int16_t ref2_buf[kSseChannelBufferBytes / 2];
extern int16_t recvin_buf[kSseChannelBufferBytes / 2];
extern int16_t micout_buf[kSseChannelBufferBytes / 2];
extern int16_t recvout_buf[kSseChannelBufferBytes / 2];
}
