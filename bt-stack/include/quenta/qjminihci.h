#pragma once

// A minimal polled HCI on a UART table, for the controller's bring-up before the stack kit's
// transport runs.

#include <quenta/qjuart.h>

QJ_EXTERN_C_BEGIN

// 1 for a NULL table, else 0.
QJ_API uint32_t QJHCI_Init(const QJUART_Operations_t* transport);
// Writes the command with its indicator; 0 when every byte went out, 1 when the line took none.
QJ_API uint32_t QJHCI_SendCmd(uint16_t opcode, uint8_t length, const uint8_t* params);
// Reads one event; 1 when no byte came for 1000 ms. The code and the length are given back also
// after a timeout; `params` takes at most `maxLength` bytes.
QJ_API uint32_t QJHCI_ReceiveEvent(uint8_t maxLength, uint8_t* eventCode, uint8_t* paramLength, uint8_t* params);
// Waits for the Command Complete of `opcode` (other events are skipped); 0 when its parameter
// length is `length` (at least 3), else 1. `params` takes its parameters.
QJ_API uint32_t QJHCI_ReceiveCmdComplete(uint16_t opcode, uint8_t length, uint8_t* params);
// Sends and waits for a Command Complete with 4 parameter bytes: its status, or -1.
QJ_API int32_t QJHCI_SimpleCmd(uint16_t opcode, uint8_t length, const uint8_t* params);
// Sends and waits for a Command Complete with `expectedLength` parameter bytes into `out`; 0 or 1.
QJ_API uint32_t QJHCI_SimpleCmdEx(uint16_t opcode, uint8_t length, const uint8_t* params, uint8_t expectedLength,
                                  uint8_t* out);

QJ_EXTERN_C_END
