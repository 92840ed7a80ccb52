#pragma once

// Between the transport side of the kit's HCI layer and its command and event side.

#include <stackkit/hci.h>

namespace stackkit {

// Whether the command and event side runs (from the radio's start until it is shut down); while
// it does not, received packets wait for STACKKIT_TakeReceived.
bool hciRunning();
// The oldest received packet, or nullptr.
HciBuffer* takeReceived();
// In a stack pass: the HCI layer looks at what arrived, what was sent, and a transport failure.
void hciPacketsArrived(void* context);
void hciPacketSent(HciPacket* packet);
void hciTransportFailed(U8 reason);
// The transport entry the last transport registered.
const TranEntry* registeredTransport();

// At the kit's de-initialisation: closes a transport that the radio start left open.
void hciDeinit();
void resetHciLayer();
void resetSettings();

} // namespace stackkit
