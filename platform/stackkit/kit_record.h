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

// The ACL link to the phone of `addr` is gone (every phone's when null: the transport to the
// controller is dead): every profile link on it goes, and the host hears of each as of a lost
// link (in a stack pass), with the disconnect reason and the link's HCI error. The media streams
// and their signalling, the control channel, the OBEX sessions (phonebook, messages, cover art).
void mediaLinksLost(const U8* addr, U16 reason, U8 hciError);
// The phone of `addr` is linked now: a host's open that waited for its page goes on. Its page
// failed with `hciError`: that open fails, its stream closed as one whose link went.
void mediaLinkUp(const U8* addr);
void mediaPageFailed(const U8* addr, U8 hciError);
void avrcpLinkLost(const U8* addr, U16 reason);
void obexLinksLost(const U8* addr, U8 reason, U8 hciError);
// What `ME_GetLatestHciErrCode` answers from now on: the HCI error of the link that went last.
void setLatestHciError(U8 hciError);

} // namespace stackkit
