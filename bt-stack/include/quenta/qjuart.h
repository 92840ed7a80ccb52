#pragma once

// The serial line to the controller: a port is a table of six operations; the POSIX port drives a
// terminal device with two waiting threads. The UART_ functions, which the H4 transport calls, go
// through whichever table is bound.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

// Events a port raises to its handler.
#define QJUART_EVENT_DATA_AVAILABLE 1u
#define QJUART_EVENT_WRITE_DONE 2u
#define QJUART_EVENT_INIT_COMPLETE 3u
#define QJUART_EVENT_SHUTDOWN 4u
// The device hung up (a read found its end, as when the adapter is pulled or the controller's end
// of a pseudo-terminal closed): nothing comes from the line any more. Raised once; the port then
// waits only for its shutdown.
#define QJUART_EVENT_LINE_LOST 5u

typedef void (*QJUART_EventHandler_t)(uint8_t event);

typedef struct {
    uint32_t (*Init)(QJUART_EventHandler_t handler);
    uint32_t (*Shutdown)(void);
    uint16_t (*Read)(uint8_t* buffer, uint16_t length);
    uint16_t (*Write)(const uint8_t* buffer, uint16_t length);
    uint32_t (*SetSpeed)(uint32_t bitsPerSecond);
    uint32_t (*GetDefaultSpeed)(void);
} QJUART_Operations_t;

// What a transport is opened with: only the port name is used by the open.
typedef struct {
    const char* portName;
    const char* patchFile;
    uint32_t speed;
} QJUART_Config_t;

// The POSIX port: NULL when the device cannot be opened or one is open already.
QJ_API const QJUART_Operations_t* QJUART_Open(const QJUART_Config_t* config);
QJ_API void QJUART_Close(void);

// Binds the UART_ functions to a port's table; NULL changes nothing.
QJ_API void QJUARTAL_UartPreInit(const QJUART_Operations_t* table);
QJ_API uint32_t UART_Init(QJUART_EventHandler_t handler);
QJ_API uint32_t UART_Shutdown(void);
QJ_API uint16_t UART_Read(uint8_t* buffer, uint16_t length);
QJ_API uint16_t UART_Write(const uint8_t* buffer, uint16_t length);
// The kit's speed code: kbit/s, hundreds or tens of bit/s for the usual rates, else bit/s.
QJ_API uint32_t UART_SetSpeed(uint32_t code);
// In kbit/s.
QJ_API uint32_t UART_GetDefaultSpeed(void);

QJ_EXTERN_C_END
