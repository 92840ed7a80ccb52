#pragma once

// The scripted phone behind the kit's hands-free unit: an audio gateway that sees the AT lines the
// HF layer sends, answers them as HFP 1.8 describes (OK, ERROR or +CME ERROR, and the result
// lines), places calls, reports indicators and asks for audio. A test or quenta-host plays the
// phone through these calls; what the phone does reaches the host in the next stack pass.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

// Forgets the calls, the AT lines seen, the scripted failures, and puts the gateway's features
// (0x3EF: three-way calling, echo cancelling, voice recognition, in-band ring, call rejection,
// enhanced call status and control, extended errors, codec negotiation), hold features (0x3F),
// profile version (0x0107), character sets and codec preference (mSBC) back.
KIT_CONTROL_API void STACKKIT_AgReset(void);
KIT_CONTROL_API void STACKKIT_AgSetFeatures(U32 features, U32 holdFeatures, U16 version);
// The answer to AT+CSCS=? after "+CSCS: ", for example "(\"UTF-8\",\"GSM\")".
KIT_CONTROL_API void STACKKIT_AgSetCharsets(const char* list);
// The codec the gateway selects when both sides can negotiate: 2 mSBC (default) or 1 CVSD.
KIT_CONTROL_API void STACKKIT_AgSetPreferredCodec(U16 codec);
// The next AT line that starts with `prefix` is answered ERROR, or +CME ERROR: `cmeError` when it
// is not 0.
KIT_CONTROL_API void STACKKIT_AgFailNext(const char* prefix, U8 cmeError);
// The next AT line that starts with `prefix` gets no answer at all, as from a phone that hangs.
KIT_CONTROL_API void STACKKIT_AgIgnoreNext(const char* prefix);
// The next AT line that starts with `prefix` is answered with the `length` bytes of `text` as its
// result line (handed on without a terminator, as STACKKIT_AgResult does), then OK, in place of
// what the gateway would answer.
KIT_CONTROL_API void STACKKIT_AgAnswerNext(const char* prefix, const char* text, U16 length);

// The AT lines the gateway received since the last reset, each ended by '\n', as far as they fit
// into `capacity` bytes (terminated); returns the length of all of them.
KIT_CONTROL_API U32 STACKKIT_AgReceived(char* text, U32 capacity);
// Forgets the AT lines received so far, and nothing else: a long run keeps its record short.
KIT_CONTROL_API void STACKKIT_AgForgetReceived(void);

// The phone connects to the first registered HF channel that has no service link.
KIT_CONTROL_API void STACKKIT_AgConnect(const U8 address[6]);
// The phone drops the service link with this L2CAP reason and HCI error.
KIT_CONTROL_API void STACKKIT_AgDisconnect(U16 reason, U8 hciError);
// Calls: an incoming (or waiting, when a call exists) call from `number` with its number type; an
// outgoing call the phone placed by itself; the remote side ends call `index` (1 to 7).
KIT_CONTROL_API void STACKKIT_AgIncomingCall(const char* number, U8 type);
KIT_CONTROL_API void STACKKIT_AgOutgoingCall(const char* number);
KIT_CONTROL_API void STACKKIT_AgRemoteAnswer(void);
KIT_CONTROL_API void STACKKIT_AgRemoteHangup(U8 index);
// The next call the phone places (incoming, waiting or outgoing) is listed under `index` (1 to 7)
// instead of the lowest free index, when that one is free.
KIT_CONTROL_API void STACKKIT_AgNextCallIndex(U8 index);
// The number of calls the gateway holds, and the status (HF_CALL_STATUS_) of call `index`
// (HF_CALL_STATUS_NONE when it holds none of that index).
KIT_CONTROL_API U8 STACKKIT_AgCallCount(void);
KIT_CONTROL_API U8 STACKKIT_AgCallStatus(U8 index);
// The phone reports HF event `event` with a 32-bit value (indicators, volumes, in-band ring, the
// result codes NO CARRIER to BLACKLISTED, events 53 and 54).
KIT_CONTROL_API void STACKKIT_AgIndicate(U8 event, U32 value);
// The phone's voice recognition state (+BVRA).
KIT_CONTROL_API void STACKKIT_AgVoiceRecognition(U32 state, U8 subState);
// An unsolicited AT result line of `length` bytes, handed on without a terminator.
KIT_CONTROL_API void STACKKIT_AgResult(const char* text, U16 length);
// The phone brings audio up itself: with codec negotiation it first selects its codec (+BCS).
KIT_CONTROL_API void STACKKIT_AgRequestAudio(void);
// The phone selects `codec` (+BCS) outside an audio set-up.
KIT_CONTROL_API void STACKKIT_AgSelectCodec(U16 codec);
// The phone releases the audio link.
KIT_CONTROL_API void STACKKIT_AgReleaseAudio(void);
// TRUE while an audio link is up, with the codec it was set up with.
KIT_CONTROL_API BOOL STACKKIT_AgAudioUp(U16* codec);

KIT_EXTERN_C_END
