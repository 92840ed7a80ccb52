#pragma once

// The test side of the stack-kit stand-in: what a test uses to script the kit and to see what the
// host did with it. Every call the host makes into the kit is recorded by name.

#include <stackkit/hci.h>
#include <stackkit/kit_types.h>
#include <stackkit/me.h>

KIT_EXTERN_C_BEGIN

typedef void (*STACKKIT_Work)(void* context);

// Forgets the record and the scripted answers.
KIT_CONTROL_API void STACKKIT_Reset(void);
// How often the host called the kit operation `name` since the last reset.
KIT_CONTROL_API U32 STACKKIT_CallCount(const char* name);
// The answer of the next EVM_Init calls (TRUE by default).
KIT_CONTROL_API void STACKKIT_SetEvmInitResult(BOOL result);
// Whether the event manager starts the radio in its first pass (TRUE by default). A test of the
// kit's other parts plays a host without a radio.
KIT_CONTROL_API void STACKKIT_SetRadioPresent(BOOL present);
// Hands the kit work that its event manager runs in its next pass, and asks the host for that pass.
KIT_CONTROL_API void STACKKIT_PostWork(STACKKIT_Work work, void* context);
// Whether the kit has caught up with the host's clock: no work waiting or running, no timer of
// its own due. A test that steps the clock waits for it between steps.
KIT_CONTROL_API BOOL STACKKIT_Settled(void);
// Whether the controller has answered every HCI command the kit queued: none waits to be sent or
// for its event. The transport's command watchdog runs on the host's clock, so a test whose
// controller is to answer waits for this before a step of the clock that passes the watchdog's
// time, or the step fires the watchdog on a command the controller had had no time to answer.
KIT_CONTROL_API BOOL STACKKIT_CommandsAnswered(void);
// Starts the host's timer directly (not for use beside the kit's own timers); on expiry the kit
// posts `work`.
KIT_CONTROL_API BOOL STACKKIT_StartTimer(U32 durationMs, STACKKIT_Work work, void* context);

// What the kit reports of the controller: secure-connections mode (1 on, the default) and the
// largest encryption key size (16 by default).
KIT_CONTROL_API void STACKKIT_SetSecurity(U8 secureConnections, U8 maxKeySize);

// The kit's receive-buffer pool holds `count` buffers (8 by default); while all are in use,
// RXBUFF_Alloc answers BT_STATUS_NO_RESOURCES.
KIT_CONTROL_API void STACKKIT_SetRxBufferCount(U16 count);
// Takes the oldest packet the transport handed over (HciBufferInd): its buffer type and up to
// `capacity` bytes into `data`; returns its length, 0 when none is waiting. Its buffer goes back to
// the pool, and a transport that found the pool empty is told in the next stack pass.
KIT_CONTROL_API U16 STACKKIT_TakeReceived(U8* type, U8* data, U16 capacity);
// Hands a packet to the registered transport as the kit would; BT_STATUS_FAILED without one.
KIT_CONTROL_API BtStatus STACKKIT_SendPacket(HciPacket* packet);
// How often the transport reported this packet sent.
KIT_CONTROL_API U32 STACKKIT_SentCount(const HciPacket* packet);
// The reason of the last HciTransportError, -1 when none came since the last reset.
KIT_CONTROL_API int STACKKIT_LastTransportError(void);

// Reports a global event to the registered handlers in the next stack pass, as the kit's own
// layers would (for example BTEVENT_HCI_INITIALIZED of a controller that started again).
KIT_CONTROL_API void STACKKIT_ReportEvent(U8 type, U8 errCode);

// What the host gave the kit: the security I/O capabilities, the SCO audio settings, and the
// Device ID record (FALSE when none is registered).
KIT_CONTROL_API U32 STACKKIT_IoCapabilities(void);
KIT_CONTROL_API U8 STACKKIT_AudioDefaultParms(void);
KIT_CONTROL_API U16 STACKKIT_AudioVoiceSettings(void);
KIT_CONTROL_API BOOL STACKKIT_DidRecord(DidRecord* record);
// The remote out-of-band values the host gave last (FALSE when none): whether they came in the
// extended form, and the values.
KIT_CONTROL_API BOOL STACKKIT_OobReceived(BOOL* extended, OobData* data);
KIT_CONTROL_API BOOL STACKKIT_SecureConnRequired(void);

KIT_EXTERN_C_END
