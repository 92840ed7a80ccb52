#pragma once

// The H4 transport between the stack kit's HCI layer and the UART: one indicator byte before
// each HCI packet, packets gathered in a staging buffer on the way out and parsed in place on the
// way in, and a watchdog for commands the controller never answers. The kit starts and stops it
// (UARTTRAN_Init, UARTTRAN_Shutdown); these are the same under the library's own names.

#include <stackkit/hci.h>

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define TRAN_TXBUFFER_SIZE 2048u
#define TRAN_RXBUFFER_SIZE 2048u

// Transport errors reported to the kit.
#define QJUARTTRAN_ERROR_BAD_INDICATOR 2u
#define QJUARTTRAN_ERROR_COMMAND_TIMEOUT 5u
#define QJUARTTRAN_ERROR_WRITE 6u
#define QJUARTTRAN_ERROR_NO_BUFFER 8u
// A received packet longer than its type allows or than the controller announced at start-up.
#define QJUARTTRAN_ERROR_BAD_LENGTH 9u
// The controller's line hung up (QJUART_EVENT_LINE_LOST).
#define QJUARTTRAN_ERROR_LINE_LOST 10u

QJ_API uint32_t QJUARTTRAN_Init(TranCallback callback);
QJ_API uint32_t QJUARTTRAN_Shutdown(void);
QJ_API BtStatus QJUARTTRAN_SendData(HciPacket* packet);
QJ_API void QJUARTTRAN_BufferAvailable(U8 bufferType);

QJ_EXTERN_C_END
