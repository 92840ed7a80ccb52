#pragma once

// The library's log: levels, settings, the queued log call, the raw printers and the hex dump.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJLOG_LEVEL_FATAL 2u
#define QJLOG_LEVEL_ERROR 3u
#define QJLOG_LEVEL_WARNING 4u
#define QJLOG_LEVEL_NOTICE 5u
#define QJLOG_LEVEL_INFO 6u
#define QJLOG_LEVEL_DEBUG 7u
#define QJLOG_LEVEL_VERBOSE 8u

// Text size of one log line, prefix included.
#define QJLOG_LOGLINE_SIZE 350u
// Lines that can wait for the log task.
#define QJLOG_NUM_LINES 400u

// Origins handed to the output function.
#define QJLOG_ORIGIN_LOG 0u
#define QJLOG_ORIGIN_LIBRARY 1u
#define QJLOG_ORIGIN_STACK_KIT 2u

// Style mask bits: the fields of the line prefix.
#define QJLOG_STYLE_FILE 0x01u
#define QJLOG_STYLE_FUNCTION 0x02u
#define QJLOG_STYLE_LINE 0x04u
#define QJLOG_STYLE_LEVEL 0x08u
#define QJLOG_STYLE_TIME 0x10u

// Output mask bits of the raw printers.
#define QJLOG_OUTPUT_CONSOLE 0x01u
#define QJLOG_OUTPUT_FILE 0x02u

// The one output of the log: (text, length, context, time stamp, level, origin, file, function,
// line). The OSAL's printers have the same form.
typedef void (*QJLOG_OutputFunc_t)(const char* text, uint32_t length, void* context, uint32_t timeStamp,
                                   uint32_t level, uint32_t origin, const char* file, const char* function,
                                   uint32_t line);

QJ_API void QJLOG_Init(QJLOG_OutputFunc_t outputFunc, void* context);
QJ_API void QJLOG_DeInit(void);
QJ_API void QJLOG_Log(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
                      const char* format, ...) __attribute__((format(printf, 6, 7)));
QJ_API void QJLOG_MutexLog(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
                           const char* format, ...) __attribute__((format(printf, 6, 7)));
QJ_API void QJLOG_LogHex(uint32_t level, uint8_t module, const char* file, const char* function, uint32_t line,
                         const char* leadingText, const uint8_t* data, uint32_t length);
QJ_API void QJLOG_Warn(void);
QJ_API void QJLOG_DummyAbort(void);
QJ_API void QJLOG_Abort(void) __attribute__((noreturn));

QJ_API uint16_t QJLOG_SetLogLevel(uint16_t level);
QJ_API uint16_t QJLOG_SetAbortLevel(uint16_t level);
QJ_API uint8_t QJLOG_SetOutputMask(uint8_t mask);
QJ_API void QJLOG_SetStyleMask(uint32_t mask);

// The stack kit's debug output: (a value it ignores, the kit's debug level, file, line, text).
QJ_API void qjlog_XlogOutput(uint32_t unused, uint32_t kitLevel, const char* file, uint32_t line, const char* text);

QJ_API void QJPRINTF(const char* format, ...) __attribute__((format(printf, 1, 2)));
QJ_API void QJPRINTFEXT(const char* format, ...) __attribute__((format(printf, 1, 2)));
QJ_API void QJPRINTFMASKED(uint8_t outputMask, const char* format, ...) __attribute__((format(printf, 2, 3)));

QJ_EXTERN_C_END
