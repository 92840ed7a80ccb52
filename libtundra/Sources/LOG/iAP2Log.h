#pragma once

// The log facility of the iAP2 libraries and programs. Every line goes to the trace library at
// once, from the calling thread; an asynchronous writer is offered beside it for callers that
// must not wait for the trace library.

#ifdef __cplusplus
extern "C" {
#endif

// Levels of logPrint; any other value up to 90 is written with the letter U.
enum {
    IAP2_LOG_VERBOSE = 0,
    IAP2_LOG_DEBUG = 20,
    IAP2_LOG_INFO = 40,
    IAP2_LOG_WARNING = 60,
    IAP2_LOG_ERROR = 90,
};

// Writes "<letter> <tag> <file> <line> <time> <message>" (without the file and line column when
// file is null), cut to 1023 characters. Lines below the threshold or above 90 are dropped.
void logPrint(int level, const char* tag, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void setLogLevel(int level);
// "HH:MM:SS:mmm" of the monotonic clock, in a buffer of the calling thread.
const char* getCurrentTimeString(void);

// One finished line to the trace library; the length is not used.
void iAp2ExternelLogWirteDirect(int level, const char* text, int length);
void iAP2ExtLog(int level, const char* text);

// The asynchronous writer: a queue of copies drained by the thread "iAp2ExternelLogWrite".
int iAp2ExternelLogWriteInit(void);
void iAp2ExternelLogWriteAddQueue(int level, const char* text, int length);
void iAp2ExternelLogWriteStop(void);

// The pair a host calls around its use of the iAP2 libraries; both hand the module to the
// model hooks below and answer their result. Neither starts or stops anything.
int iAP2initExternelLog(int module);
int iAP2TerminateExternelLog(int module);
int iAP2initExternelLogModelDefs(int module);
int iAP2TerminateExternelLogModelDefs(int module);

#ifdef __cplusplus
}
#endif

#define IAP2_LOG(level, ...) logPrint((level), "IAP2", __FILE__, __LINE__, __VA_ARGS__)
#define IAP2_LOGV(...) IAP2_LOG(IAP2_LOG_VERBOSE, __VA_ARGS__)
#define IAP2_LOGD(...) IAP2_LOG(IAP2_LOG_DEBUG, __VA_ARGS__)
#define IAP2_LOGI(...) IAP2_LOG(IAP2_LOG_INFO, __VA_ARGS__)
#define IAP2_LOGW(...) IAP2_LOG(IAP2_LOG_WARNING, __VA_ARGS__)
#define IAP2_LOGE(...) IAP2_LOG(IAP2_LOG_ERROR, __VA_ARGS__)
// The one form in which every library function reports a failure it caught.
#define IAP2_LOG_FAILURE(function, text) IAP2_LOGE("%s error : %s", (function), (text))
// A failure together with the system's error number at that moment.
#define IAP2_LOG_ERRNO(level, function)                                                        \
    IAP2_LOG((level), "function[%s], line[%d] error[%d][%s]", (function), __LINE__, errno, \
             strerror(errno))
