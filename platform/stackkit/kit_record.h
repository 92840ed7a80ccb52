#pragma once

// The stand-in's record of the host's calls into the kit.

namespace stackkit {

void recordCall(const char* name);
void forgetCalls();

// Puts the scripted controller security abilities back to their defaults and forgets the host's
// security records.
void resetSecurity();

// Puts the simple pairing debug mode back to off.
void resetTestMode();

// Forgets the host's RFCOMM channels, the phones' ports and their scripted servers.
void resetRfcomm();

// Forgets the registered transport, the receive-buffer pool and what the transport handed over.
void resetTransport();

// Forgets the A2DP endpoints and the phones' media sources.
void resetMedia();

// Forgets the phones' AVRCP sides and the host's control channel.
void resetAvrcp();

} // namespace stackkit
