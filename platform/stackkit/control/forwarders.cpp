// Written by make_forwarders.py from the kit's headers: each control function finds its
// entry in the kit once and calls it.

#include <stackkit/ag_control.h>
#include <stackkit/authorization_control.h>
#include <stackkit/avrcp_control.h>
#include <stackkit/bip_control.h>
#include <stackkit/browsing_control.h>
#include <stackkit/kit_control.h>
#include <stackkit/map_control.h>
#include <stackkit/media_control.h>
#include <stackkit/pbap_control.h>
#include <stackkit/phones.h>
#include <stackkit/player_control.h>
#include <stackkit/rfcomm_control.h>
#include <stackkit/sco_control.h>
#include <stackkit/sdp_control.h>
#include <stackkit/security_control.h>
#include <stackkit/testmode_control.h>

#include "platform/stackkit/control/entry.h"

extern "C" {

// The pattern the forwarders here share: the first call looks the kit's function up by name and
// keeps the pointer, and each call then goes through that pointer with the arguments unchanged.
// The forwarder has the C name and signature of the function it stands in front of, so a caller
// includes the ordinary kit header and does no look-up itself. As the list is generated, a lasting
// change belongs in the headers or the generator; the next run would write over an edit made here.
void STACKKIT_AgReset(void)
{
    // A local static is initialised on the first pass, and C++ makes other threads wait for that,
    // so the name is looked up once per function and not at load time. A name the kit lacks goes
    // unnoticed until this first call, when the template prints it and aborts. The qualified name
    // is the template; the plain name entry below is the local pointer.
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgReset)>("STACKKIT_AgReset");
    // C++ lets a void function return the result of a void call, so one form serves functions with
    // and without a value.
    return entry();
}

// decltype takes the pointer type from the header, here one with two U32 and a U16. The two
// feature words have the same type, so the compiler does not notice if a caller swaps them.
void STACKKIT_AgSetFeatures(U32 features, U32 holdFeatures, U16 version)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgSetFeatures)>("STACKKIT_AgSetFeatures");
    return entry(features, holdFeatures, version);
}

// Only the address of the text crosses over. The forwarder neither reads nor copies it, and a null
// pointer would reach the kit as it is.
void STACKKIT_AgSetCharsets(const char* list)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgSetCharsets)>("STACKKIT_AgSetCharsets");
    return entry(list);
}

void STACKKIT_AgSetPreferredCodec(U16 codec)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgSetPreferredCodec)>("STACKKIT_AgSetPreferredCodec");
    return entry(codec);
}

// The error is a U8, so a larger number is cut down at the call, before the kit sees it: 300
// arrives as 44.
void STACKKIT_AgFailNext(const char* prefix, U8 cmeError)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgFailNext)>("STACKKIT_AgFailNext");
    return entry(prefix, cmeError);
}

void STACKKIT_AgIgnoreNext(const char* prefix)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgIgnoreNext)>("STACKKIT_AgIgnoreNext");
    return entry(prefix);
}

// The prefix travels without a length, the answer text with one. That length is a U16, so 70000
// would arrive as 4464.
void STACKKIT_AgAnswerNext(const char* prefix, const char* text, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgAnswerNext)>("STACKKIT_AgAnswerNext");
    return entry(prefix, text, length);
}

// The buffer belongs to the caller and its capacity is just another argument here; the forwarder
// does not compare it with anything.
U32 STACKKIT_AgReceived(char* text, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgReceived)>("STACKKIT_AgReceived");
    return entry(text, capacity);
}

void STACKKIT_AgForgetReceived(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgForgetReceived)>("STACKKIT_AgForgetReceived");
    return entry();
}

// An array parameter is really a pointer, so the 6 documents the size and is not checked. A
// shorter array compiles just as well.
void STACKKIT_AgConnect(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgConnect)>("STACKKIT_AgConnect");
    return entry(address);
}

// The wide reason comes first and the narrow error second. Swapped arguments still compile, and a
// reason of 0x0113 in the second place would shrink to 0x13.
void STACKKIT_AgDisconnect(U16 reason, U8 hciError)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgDisconnect)>("STACKKIT_AgDisconnect");
    return entry(reason, hciError);
}

void STACKKIT_AgIncomingCall(const char* number, U8 type)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgIncomingCall)>("STACKKIT_AgIncomingCall");
    return entry(number, type);
}

void STACKKIT_AgOutgoingCall(const char* number)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgOutgoingCall)>("STACKKIT_AgOutgoingCall");
    return entry(number);
}

// Functions of the same type, such as this one and STACKKIT_AgReset, share one instantiation of
// the entry template. Its static keeps the result of dlsym, so dlsym runs once per signature,
// while the name look-up runs once per function.
void STACKKIT_AgRemoteAnswer(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgRemoteAnswer)>("STACKKIT_AgRemoteAnswer");
    return entry();
}

void STACKKIT_AgRemoteHangup(U8 index)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgRemoteHangup)>("STACKKIT_AgRemoteHangup");
    return entry(index);
}

void STACKKIT_AgNextCallIndex(U8 index)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgNextCallIndex)>("STACKKIT_AgNextCallIndex");
    return entry(index);
}

// The return type is part of the decltype as well, so the U8 comes back from the kit just as the
// header declares it.
U8 STACKKIT_AgCallCount(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgCallCount)>("STACKKIT_AgCallCount");
    return entry();
}

// No range check is made here: any index from 0 to 255 is passed on.
U8 STACKKIT_AgCallStatus(U8 index)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgCallStatus)>("STACKKIT_AgCallStatus");
    return entry(index);
}

// The event is narrow and the value keeps its full 32 bits.
void STACKKIT_AgIndicate(U8 event, U32 value)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgIndicate)>("STACKKIT_AgIndicate");
    return entry(event, value);
}

// Here the wide argument is the first, the other way round from STACKKIT_AgIndicate.
void STACKKIT_AgVoiceRecognition(U32 state, U8 subState)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgVoiceRecognition)>("STACKKIT_AgVoiceRecognition");
    return entry(state, subState);
}

// Since the length is passed separately, the forwarder does not depend on the text ending in a
// zero.
void STACKKIT_AgResult(const char* text, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgResult)>("STACKKIT_AgResult");
    return entry(text, length);
}

void STACKKIT_AgRequestAudio(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgRequestAudio)>("STACKKIT_AgRequestAudio");
    return entry();
}

// Has the same type as STACKKIT_AgSetPreferredCodec. Only the string in the look-up tells the two
// apart, and the compiler cannot check it.
void STACKKIT_AgSelectCodec(U16 codec)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgSelectCodec)>("STACKKIT_AgSelectCodec");
    return entry(codec);
}

void STACKKIT_AgReleaseAudio(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgReleaseAudio)>("STACKKIT_AgReleaseAudio");
    return entry();
}

// The codec pointer is not const, so the kit can write through it. The forwarder never
// dereferences it, and passing null is a matter between caller and kit.
BOOL STACKKIT_AgAudioUp(U16* codec)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AgAudioUp)>("STACKKIT_AgAudioUp");
    return entry(codec);
}

// Belongs to a phone by its address, with a 32-bit service and an 8-bit instance after it; an
// instance of 256 would arrive as 0.
void STACKKIT_PhoneOpenProtectedService(const U8 addr[6], U32 service, U8 instance)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneOpenProtectedService)>("STACKKIT_PhoneOpenProtectedService");
    return entry(addr, service, instance);
}

// Two results can come back, the returned BOOL and what the kit writes through allowed. Both are
// relayed and nothing here ties one to the other.
BOOL STACKKIT_AuthorizationAnswer(const U8 addr[6], BOOL* allowed)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AuthorizationAnswer)>("STACKKIT_AuthorizationAnswer");
    return entry(addr, allowed);
}

void STACKKIT_AvrcpReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpReset)>("STACKKIT_AvrcpReset");
    return entry();
}

// Version comes before features, the reverse of STACKKIT_AgSetFeatures. Integer conversions would
// hide a mix-up of the two.
void STACKKIT_AvrcpSetVersion(const U8 addr[6], U16 version, U32 features)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpSetVersion)>("STACKKIT_AvrcpSetVersion");
    return entry(addr, version, features);
}

// Three U8 in a row: mode, press, release. Their order is the only thing that tells them apart.
void STACKKIT_AvrcpSetAnswer(const U8 addr[6], U8 mode, U8 pressResponse, U8 releaseResponse)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpSetAnswer)>("STACKKIT_AvrcpSetAnswer");
    return entry(addr, mode, pressResponse, releaseResponse);
}

// The count is 32 bits wide and the reason 16, so large counts arrive whole.
void STACKKIT_AvrcpFailConnects(const U8 addr[6], U32 times, U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpFailConnects)>("STACKKIT_AvrcpFailConnects");
    return entry(addr, times, reason);
}

// Many functions here take just an address. They have one pointer type between them, so a wrong
// look-up string would compile and quietly call a neighbour.
void STACKKIT_AvrcpConnect(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpConnect)>("STACKKIT_AvrcpConnect");
    return entry(addr);
}

void STACKKIT_AvrcpDisconnect(const U8 addr[6], U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpDisconnect)>("STACKKIT_AvrcpDisconnect");
    return entry(addr, reason);
}

// The operation is a U16 and both its bytes are passed on.
void STACKKIT_AvrcpSendKey(const U8 addr[6], U16 operation)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpSendKey)>("STACKKIT_AvrcpSendKey");
    return entry(addr, operation);
}

// The volume is cut to eight bits at the call, so 256 would arrive as 0 and not as the loudest
// value.
void STACKKIT_AvrcpSetAbsoluteVolume(const U8 addr[6], U8 volume)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpSetAbsoluteVolume)>("STACKKIT_AvrcpSetAbsoluteVolume");
    return entry(addr, volume);
}

void STACKKIT_AvrcpRegisterVolume(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpRegisterVolume)>("STACKKIT_AvrcpRegisterVolume");
    return entry(addr);
}

void STACKKIT_AvrcpRepeatHeld(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpRepeatHeld)>("STACKKIT_AvrcpRepeatHeld");
    return entry(addr);
}

// The struct crosses by address, with no copy or version check. Caller and kit must therefore be
// built with the same layout of STACKKIT_AvrcpState.
BOOL STACKKIT_AvrcpGetState(const U8 addr[6], STACKKIT_AvrcpState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AvrcpGetState)>("STACKKIT_AvrcpGetState");
    return entry(addr, state);
}

// The kit's function forgets the phones with their objects, passwords and logs, and sets the chunk
// size back to 4096.
void STACKKIT_BipReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipReset)>("STACKKIT_BipReset");
    return entry();
}

// Any value but FALSE starts the service. Objects and password may be set before or after this
// call, as each of these functions makes the phone's record if it is new.
void STACKKIT_BipServe(const U8 addr[6], BOOL on)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipServe)>("STACKKIT_BipServe");
    return entry(addr, on);
}

// One size holds for all the phones. It is read anew for each chunk, so a change in the middle of
// a transfer shows in the next packet. A size of 0 becomes 1, and 100000 becomes 65280.
void STACKKIT_BipSetChunkSize(U32 size)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipSetChunkSize)>("STACKKIT_BipSetChunkSize");
    return entry(size);
}

// Null data gives an empty object whatever the length says. The look-up compares only the name,
// not the parameters, so a parameter added to the header needs both the kit and this library
// rebuilt, or the eight arguments no longer line up.
void STACKKIT_BipSetObject(const U8 addr[6], const char* handle, char kind, const char* encoding, U16 width, U16 height, const U8* data, U32 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipSetObject)>("STACKKIT_BipSetObject");
    return entry(addr, handle, kind, encoding, width, height, data, length);
}

// The password is checked at CONNECT alone, so a change does not disturb a session that is already
// connected. Null removes the challenge.
void STACKKIT_BipSetPassword(const U8 addr[6], const char* password)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipSetPassword)>("STACKKIT_BipSetPassword");
    return entry(addr, password);
}

// Catches one GET, and only one that starts a new object; requests for further chunks of a running
// transfer pass by and leave it armed.
void STACKKIT_BipStallNext(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipStallNext)>("STACKKIT_BipStallNext");
    return entry(addr);
}

// Counts chunks sent, across objects if need be; error answers do not count. With n = 2, an image
// of three chunks stops before its third.
void STACKKIT_BipStallAfter(const U8 addr[6], U32 n)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipStallAfter)>("STACKKIT_BipStallAfter");
    return entry(addr, n);
}

// Besides answering the held GET, this cancels a stall set by STACKKIT_BipStallAfter. One armed by
// STACKKIT_BipStallNext stays armed.
void STACKKIT_BipResume(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipResume)>("STACKKIT_BipResume");
    return entry(addr);
}

// Closes the phone's live session with both codes, and does nothing when there is none.
void STACKKIT_BipDrop(const U8 addr[6], U8 reason, U8 hciError)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipDrop)>("STACKKIT_BipDrop");
    return entry(addr, reason, hciError);
}

// The returned length leaves out the closing zero, so a log of 20 characters needs a capacity of
// 21. A null text just asks for the length.
U32 STACKKIT_BipReceived(const U8 addr[6], char* text, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipReceived)>("STACKKIT_BipReceived");
    return entry(addr, text, capacity);
}

// Raw bytes, with no zero added: a descriptor of 50 bytes read into 32 copies 32 and returns 50.
// Thumbnail and properties requests leave the last descriptor as it was.
U32 STACKKIT_BipLastDescriptor(const U8 addr[6], U8* out, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipLastDescriptor)>("STACKKIT_BipLastDescriptor");
    return entry(addr, out, capacity);
}

// Stays TRUE after a CONNECT that was refused for its password, as long as the session itself is
// open.
BOOL STACKKIT_BipConnected(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BipConnected)>("STACKKIT_BipConnected");
    return entry(addr);
}

void STACKKIT_BrowseReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseReset)>("STACKKIT_BrowseReset");
    return entry();
}

// The item is read-only to the kit through this pointer; the BOOL is passed back for the caller to
// check.
BOOL STACKKIT_BrowseAddItem(const U8 addr[6], const STACKKIT_BrowseItem* item)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseAddItem)>("STACKKIT_BrowseAddItem");
    return entry(addr, item);
}

// The uids are 64-bit elements, so the pointer must be to uint64_t and not to bytes. The depth is
// a U8, and 256 would arrive as 0.
BOOL STACKKIT_BrowseSetPath(const U8 addr[6], const uint64_t* uids, U8 depth)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseSetPath)>("STACKKIT_BrowseSetPath");
    return entry(addr, uids, depth);
}

// The features are a byte pointer without a length, unlike the U32 of STACKKIT_AvrcpSetVersion.
// How many bytes are read is not visible in the signature.
void STACKKIT_BrowseAddPlayer(const U8 addr[6], U16 id, const char* name, U8 majorType, U32 subType, U8 playStatus, const U8* features)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseAddPlayer)>("STACKKIT_BrowseAddPlayer");
    return entry(addr, id, name, majorType, subType, playStatus, features);
}

// The length belongs to the bytes just before it; the two U8 in front are the PDU and then the
// mode.
void STACKKIT_BrowseSetAnswer(const U8 addr[6], U8 pduId, U8 mode, const U8* bytes, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseSetAnswer)>("STACKKIT_BrowseSetAnswer");
    return entry(addr, pduId, mode, bytes, length);
}

// An MTU of 65536 does not fit the U16 and would arrive as 0.
void STACKKIT_BrowseSetMtu(const U8 addr[6], U16 mtu)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseSetMtu)>("STACKKIT_BrowseSetMtu");
    return entry(addr, mtu);
}

void STACKKIT_BrowseConnect(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseConnect)>("STACKKIT_BrowseConnect");
    return entry(addr);
}

void STACKKIT_BrowseDisconnect(const U8 addr[6], U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseDisconnect)>("STACKKIT_BrowseDisconnect");
    return entry(addr, reason);
}

// Has the shape of STACKKIT_AvrcpGetState but another struct, so the compiler rejects a state of
// the wrong kind.
BOOL STACKKIT_BrowseGetState(const U8 addr[6], STACKKIT_BrowseState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_BrowseGetState)>("STACKKIT_BrowseGetState");
    return entry(addr, state);
}

// The string must be exactly this name. The resets of the single groups, such as STACKKIT_AgReset,
// are entries of their own.
void STACKKIT_Reset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_Reset)>("STACKKIT_Reset");
    return entry();
}

// The name passed in is data for the kit's function. It plays no part in finding the entry, which
// depends on the fixed string alone.
U32 STACKKIT_CallCount(const char* name)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_CallCount)>("STACKKIT_CallCount");
    return entry(name);
}

void STACKKIT_SetEvmInitResult(BOOL result)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SetEvmInitResult)>("STACKKIT_SetEvmInitResult");
    return entry(result);
}

void STACKKIT_SetRadioPresent(BOOL present)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SetRadioPresent)>("STACKKIT_SetRadioPresent");
    return entry(present);
}

// Work and context cross as two plain pointers, and the forwarder never runs the work itself.
// Whatever context points to has to stay alive for as long as the work may use it.
void STACKKIT_PostWork(STACKKIT_Work work, void* context)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PostWork)>("STACKKIT_PostWork");
    return entry(work, context);
}

// Fit for polling: after the first call only the check of the static and one indirect call are
// added.
BOOL STACKKIT_Settled(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_Settled)>("STACKKIT_Settled");
    return entry();
}

BOOL STACKKIT_CommandsAnswered(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_CommandsAnswered)>("STACKKIT_CommandsAnswered");
    return entry();
}

// The duration comes first here, before the same work and context pair as in STACKKIT_PostWork. A
// FALSE result is only handed back, so the caller has to look at it.
BOOL STACKKIT_StartTimer(U32 durationMs, STACKKIT_Work work, void* context)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_StartTimer)>("STACKKIT_StartTimer");
    return entry(durationMs, work, context);
}

// Both arguments are U8, so swapping them compiles.
void STACKKIT_SetSecurity(U8 secureConnections, U8 maxKeySize)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SetSecurity)>("STACKKIT_SetSecurity");
    return entry(secureConnections, maxKeySize);
}

void STACKKIT_SetRxBufferCount(U16 count)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SetRxBufferCount)>("STACKKIT_SetRxBufferCount");
    return entry(count);
}

// Type and data are both U8 pointers that the kit can write through. The capacity is a U16, so a
// buffer of 65536 bytes would be announced as 0.
U16 STACKKIT_TakeReceived(U8* type, U8* data, U16 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_TakeReceived)>("STACKKIT_TakeReceived");
    return entry(type, data, capacity);
}

// The packet goes by address and is not const. The forwarder neither copies nor frees it, so
// ownership is settled between the caller and the kit.
BtStatus STACKKIT_SendPacket(HciPacket* packet)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SendPacket)>("STACKKIT_SendPacket");
    return entry(packet);
}

U32 STACKKIT_SentCount(const HciPacket* packet)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SentCount)>("STACKKIT_SentCount");
    return entry(packet);
}

// A plain signed int, so a negative value comes back intact; storing it in a U8 or U16 would lose
// it.
int STACKKIT_LastTransportError(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_LastTransportError)>("STACKKIT_LastTransportError");
    return entry();
}

// Type first, error code second, both U8.
void STACKKIT_ReportEvent(U8 type, U8 errCode)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_ReportEvent)>("STACKKIT_ReportEvent");
    return entry(type, errCode);
}

U32 STACKKIT_IoCapabilities(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_IoCapabilities)>("STACKKIT_IoCapabilities");
    return entry();
}

U8 STACKKIT_AudioDefaultParms(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AudioDefaultParms)>("STACKKIT_AudioDefaultParms");
    return entry();
}

// Sixteen bits come back here, against the eight of STACKKIT_AudioDefaultParms.
U16 STACKKIT_AudioVoiceSettings(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AudioVoiceSettings)>("STACKKIT_AudioVoiceSettings");
    return entry();
}

// The parameter type DidRecord and the function STACKKIT_DidRecord differ only by the prefix; the
// look-up needs the prefixed name.
BOOL STACKKIT_DidRecord(DidRecord* record)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_DidRecord)>("STACKKIT_DidRecord");
    return entry(record);
}

// Both parameters are open for writing, so the caller supplies a BOOL and an OobData of its own.
BOOL STACKKIT_OobReceived(BOOL* extended, OobData* data)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_OobReceived)>("STACKKIT_OobReceived");
    return entry(extended, data);
}

BOOL STACKKIT_SecureConnRequired(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SecureConnRequired)>("STACKKIT_SecureConnRequired");
    return entry();
}

void STACKKIT_MapReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapReset)>("STACKKIT_MapReset");
    return entry();
}

// The record is handed over by address as const; its layout must be the same on both sides.
void STACKKIT_MapAddInstance(const U8 address[6], const MapSdpRecord* record)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapAddInstance)>("STACKKIT_MapAddInstance");
    return entry(address, record);
}

// The size is a U16, where STACKKIT_BipSetChunkSize takes a U32. Asking for 65536 arrives here as
// 0, while the cover-art function receives it whole and clamps it to 65280.
void STACKKIT_MapSetChunkSize(U16 size)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSetChunkSize)>("STACKKIT_MapSetChunkSize");
    return entry(size);
}

// Resembles STACKKIT_BipSetObject, but an instance number comes between the address and the rest,
// and the kind stands before the name.
void STACKKIT_MapSetObject(const U8 address[6], U8 masInstanceId, char kind, const char* name, const U8* data, U32 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSetObject)>("STACKKIT_MapSetObject");
    return entry(address, masInstanceId, kind, name, data, length);
}

// The two closing texts have the same type, so only their order keeps the time and the database
// identifier apart.
void STACKKIT_MapSetListingParams(const U8 address[6], U8 masInstanceId, U8 newMessage, U16 listingSize, const char* mseTime, const char* databaseId)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSetListingParams)>("STACKKIT_MapSetListingParams");
    return entry(address, masInstanceId, newMessage, listingSize, mseTime, databaseId);
}

// The two U8 states are set apart by two texts: availability goes before them and chatState after.
void STACKKIT_MapSetOwnerStatus(const U8 address[6], U8 masInstanceId, U8 availability, const char* text, const char* lastActivity, U8 chatState)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSetOwnerStatus)>("STACKKIT_MapSetOwnerStatus");
    return entry(address, masInstanceId, availability, text, lastActivity, chatState);
}

void STACKKIT_MapSetInstanceInfo(const U8 address[6], U8 masInstanceId, const char* info)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSetInstanceInfo)>("STACKKIT_MapSetInstanceInfo");
    return entry(address, masInstanceId, info);
}

void STACKKIT_MapRefuseConnect(const U8 address[6], U8 masInstanceId, U8 code)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapRefuseConnect)>("STACKKIT_MapRefuseConnect");
    return entry(address, masInstanceId, code);
}

// Operation first, then code. Both are U8, and a swap would go unnoticed.
void STACKKIT_MapAbortNext(const U8 address[6], U8 masInstanceId, U8 op, U8 code)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapAbortNext)>("STACKKIT_MapAbortNext");
    return entry(address, masInstanceId, op, code);
}

// Takes the operation but no code, unlike STACKKIT_MapAbortNext.
void STACKKIT_MapStallNext(const U8 address[6], U8 masInstanceId, U8 op)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapStallNext)>("STACKKIT_MapStallNext");
    return entry(address, masInstanceId, op);
}

// This reason is 16 bits wide, and that of STACKKIT_BipDrop eight. A value of 0x0113 is kept whole
// here and would be cut to 0x13 there.
void STACKKIT_MapDropInstance(const U8 address[6], U8 masInstanceId, U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapDropInstance)>("STACKKIT_MapDropInstance");
    return entry(address, masInstanceId, reason);
}

void STACKKIT_MapMisrouteMns(const U8 address[6], BOOL misroute)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapMisrouteMns)>("STACKKIT_MapMisrouteMns");
    return entry(address, misroute);
}

// With a U32 length a report of 70000 bytes is passed on at its full size. The result tells the
// caller what the kit answered and is not acted on here.
BOOL STACKKIT_MapSendReport(const U8 address[6], U8 masInstanceId, const U8* data, U32 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapSendReport)>("STACKKIT_MapSendReport");
    return entry(address, masInstanceId, data, length);
}

void STACKKIT_MapDropMns(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapDropMns)>("STACKKIT_MapDropMns");
    return entry(address);
}

U32 STACKKIT_MapRequests(const U8 address[6], char* text, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapRequests)>("STACKKIT_MapRequests");
    return entry(address, text, capacity);
}

U32 STACKKIT_MapRequestsDropped(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapRequestsDropped)>("STACKKIT_MapRequestsDropped");
    return entry(address);
}

U32 STACKKIT_MapPacketCount(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapPacketCount)>("STACKKIT_MapPacketCount");
    return entry(address);
}

// The index comes before the buffer, and index and capacity are both U32, so the buffer between
// them is what keeps them apart.
U32 STACKKIT_MapPacket(const U8 address[6], U32 index, U8* out, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapPacket)>("STACKKIT_MapPacket");
    return entry(address, index, out, capacity);
}

// The data pointer is not const: it is a buffer for the kit to fill, not data to be sent.
U32 STACKKIT_MapPushed(const U8 address[6], U8* data, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapPushed)>("STACKKIT_MapPushed");
    return entry(address, data, capacity);
}

// A pointer to a pointer, so the kit can hand the caller a MapServer address. The forwarder takes
// no ownership of what it refers to.
BOOL STACKKIT_MapMnsUp(const U8 address[6], MapServer** server)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapMnsUp)>("STACKKIT_MapMnsUp");
    return entry(address, server);
}

// Takes no address, so the question cannot be put for a single phone.
U32 STACKKIT_MapPauseCount(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapPauseCount)>("STACKKIT_MapPauseCount");
    return entry();
}

BOOL STACKKIT_MapPausedNow(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MapPausedNow)>("STACKKIT_MapPausedNow");
    return entry();
}

void STACKKIT_MediaReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaReset)>("STACKKIT_MediaReset");
    return entry();
}

// Both arrays decay to pointers of the same type; the compiler checks neither the 6 nor the 4, nor
// which comes first.
void STACKKIT_MediaSetCapabilities(const U8 addr[6], const U8 caps[4])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaSetCapabilities)>("STACKKIT_MediaSetCapabilities");
    return entry(addr, caps);
}

void STACKKIT_MediaConnect(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaConnect)>("STACKKIT_MediaConnect");
    return entry(addr);
}

// The length of the elements is a U8, so 255 bytes are the most it can express and 256 would
// become 0.
void STACKKIT_MediaOpen(const U8 addr[6], U8 codecType, const U8* elements, U8 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaOpen)>("STACKKIT_MediaOpen");
    return entry(addr, codecType, elements, length);
}

// Takes no codec type, only new elements, so a call copied from STACKKIT_MediaOpen has to drop
// that argument.
void STACKKIT_MediaReconfigure(const U8 addr[6], const U8* elements, U8 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaReconfigure)>("STACKKIT_MediaReconfigure");
    return entry(addr, elements, length);
}

void STACKKIT_MediaStart(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaStart)>("STACKKIT_MediaStart");
    return entry(addr);
}

// Differs from STACKKIT_MediaStart in nothing but the name, which appears three times in each
// forwarder: as the function, in decltype and in the string. All three have to agree.
void STACKKIT_MediaSuspend(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaSuspend)>("STACKKIT_MediaSuspend");
    return entry(addr);
}

void STACKKIT_MediaClose(const U8 addr[6], U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaClose)>("STACKKIT_MediaClose");
    return entry(addr, reason);
}

void STACKKIT_MediaDisconnect(const U8 addr[6], U16 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaDisconnect)>("STACKKIT_MediaDisconnect");
    return entry(addr, reason);
}

// The packet is const and its length a U16, so the largest size that can be passed is 65535.
void STACKKIT_MediaSendPacket(const U8 addr[6], const U8* packet, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaSendPacket)>("STACKKIT_MediaSendPacket");
    return entry(addr, packet, length);
}

// Here frames is a number and pcm the data, in 16-bit signed samples. A byte buffer must not be
// passed by cast unless it is aligned for int16_t.
void STACKKIT_MediaPlayPcm(const U8 addr[6], const int16_t* pcm, U32 frames, U8 framesPerPacket, BOOL paced)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaPlayPcm)>("STACKKIT_MediaPlayPcm");
    return entry(addr, pcm, frames, framesPerPacket, paced);
}

// Here frames is the data itself and length goes with it, whereas in STACKKIT_MediaPlayPcm the
// same word names a count.
void STACKKIT_MediaPlaySbc(const U8 addr[6], const U8* frames, U32 length, U8 framesPerPacket, BOOL paced)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaPlaySbc)>("STACKKIT_MediaPlaySbc");
    return entry(addr, frames, length, framesPerPacket, paced);
}

BOOL STACKKIT_MediaGetState(const U8 addr[6], STACKKIT_MediaState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaGetState)>("STACKKIT_MediaGetState");
    return entry(addr, state);
}

// Takes a function name as data, and no address, so the answer is not set for one phone.
void STACKKIT_MediaAnswer(const char* name, BtStatus status, U32 times)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaAnswer)>("STACKKIT_MediaAnswer");
    return entry(name, status, times);
}

void STACKKIT_MediaEventError(U8 event, U8 error)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_MediaEventError)>("STACKKIT_MediaEventError");
    return entry(event, error);
}

// The pointer is not const, so the kit can write into the caller's struct; STACKKIT_PbapServe
// takes the same type as const.
void STACKKIT_PbapDefaultPhone(STACKKIT_PbapPhone* phone)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapDefaultPhone)>("STACKKIT_PbapDefaultPhone");
    return entry(phone);
}

void STACKKIT_PbapServe(const U8 address[6], const STACKKIT_PbapPhone* phone)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapServe)>("STACKKIT_PbapServe");
    return entry(address, phone);
}

void STACKKIT_PbapWithdraw(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapWithdraw)>("STACKKIT_PbapWithdraw");
    return entry(address);
}

// The path is a text without a length; the data has a 32-bit one.
void STACKKIT_PbapSetObject(const U8 address[6], const char* path, const U8* data, U32 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapSetObject)>("STACKKIT_PbapSetObject");
    return entry(address, path, data, length);
}

void STACKKIT_PbapStallAfter(const U8 address[6], U32 responses)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapStallAfter)>("STACKKIT_PbapStallAfter");
    return entry(address, responses);
}

// Takes the same arguments as STACKKIT_PbapStallAfter, yet is looked up as an entry of its own.
void STACKKIT_PbapHoldAfter(const U8 address[6], U32 responses)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapHoldAfter)>("STACKKIT_PbapHoldAfter");
    return entry(address, responses);
}

// The BOOL is handed back even though a caller may be interested only in the effect.
BOOL STACKKIT_PbapRelease(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapRelease)>("STACKKIT_PbapRelease");
    return entry(address);
}

BOOL STACKKIT_PbapHolding(const U8 address[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapHolding)>("STACKKIT_PbapHolding");
    return entry(address);
}

void STACKKIT_PbapHoldAborts(const U8 address[6], BOOL hold)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapHoldAborts)>("STACKKIT_PbapHoldAborts");
    return entry(address, hold);
}

// The response code goes through as given; no OBEX final bit is added or removed on the way.
void STACKKIT_PbapFailNext(const U8 address[6], U8 responseCode)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapFailNext)>("STACKKIT_PbapFailNext");
    return entry(address, responseCode);
}

// Reason and error are both U8, in the same order as in STACKKIT_BipDrop.
void STACKKIT_PbapDrop(const U8 address[6], U8 reason, U8 hciError)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapDrop)>("STACKKIT_PbapDrop");
    return entry(address, reason, hciError);
}

U32 STACKKIT_PbapReceived(const U8 address[6], char* text, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapReceived)>("STACKKIT_PbapReceived");
    return entry(address, text, capacity);
}

// The operation comes before the status, and no address is taken.
void STACKKIT_PbapRefuseNext(U8 oper, ObStatus status)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapRefuseNext)>("STACKKIT_PbapRefuseNext");
    return entry(oper, status);
}

U32 STACKKIT_PbapHeldResponses(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PbapHeldResponses)>("STACKKIT_PbapHeldResponses");
    return entry();
}

// The struct comes first and the address second, against the usual order here. Their types differ,
// so a swapped call does not compile.
void STACKKIT_DefaultPhone(STACKKIT_Phone* phone, const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_DefaultPhone)>("STACKKIT_DefaultPhone");
    return entry(phone, addr);
}

// There is no address parameter; the struct is all the kit is given.
void STACKKIT_AddPhone(const STACKKIT_Phone* phone)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_AddPhone)>("STACKKIT_AddPhone");
    return entry(phone);
}

BOOL STACKKIT_GetPhoneState(const U8 addr[6], STACKKIT_PhoneState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_GetPhoneState)>("STACKKIT_GetPhoneState");
    return entry(addr, state);
}

void STACKKIT_PhoneConnect(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneConnect)>("STACKKIT_PhoneConnect");
    return entry(addr);
}

void STACKKIT_PhonePair(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhonePair)>("STACKKIT_PhonePair");
    return entry(addr);
}

// The reason is a U8, narrower than the U16 of STACKKIT_AvrcpDisconnect, so codes from there may
// not fit.
void STACKKIT_PhoneDrop(const U8 addr[6], U8 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneDrop)>("STACKKIT_PhoneDrop");
    return entry(addr, reason);
}

void STACKKIT_PhoneSniff(const U8 addr[6], U16 interval)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSniff)>("STACKKIT_PhoneSniff");
    return entry(addr, interval);
}

void STACKKIT_PhoneForgetKey(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneForgetKey)>("STACKKIT_PhoneForgetKey");
    return entry(addr);
}

// Address and key are both plain byte pointers after decay. Passing them the wrong way round
// compiles, and the 16-byte read would then run over a 6-byte array.
void STACKKIT_PhoneSetKey(const U8 addr[6], const U8 key[16])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSetKey)>("STACKKIT_PhoneSetKey");
    return entry(addr, key);
}

void STACKKIT_PhoneUserAnswer(const U8 addr[6], BOOL accept)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneUserAnswer)>("STACKKIT_PhoneUserAnswer");
    return entry(addr, accept);
}

void STACKKIT_SetInquiryTxPowerSupported(BOOL supported)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SetInquiryTxPowerSupported)>("STACKKIT_SetInquiryTxPowerSupported");
    return entry(supported);
}

// The levels are signed bytes, so negative values survive; reading the buffer as U8 would turn -4
// into 252.
U32 STACKKIT_InquiryTxPowerLevels(S8* levels, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_InquiryTxPowerLevels)>("STACKKIT_InquiryTxPowerLevels");
    return entry(levels, capacity);
}

U8 STACKKIT_LastInquiryLength(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_LastInquiryLength)>("STACKKIT_LastInquiryLength");
    return entry();
}

void STACKKIT_PlayerReset(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerReset)>("STACKKIT_PlayerReset");
    return entry();
}

// The events are a U16, so bits above the sixteenth are lost at the call.
void STACKKIT_PlayerSetEvents(const U8 addr[6], U16 events)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetEvents)>("STACKKIT_PlayerSetEvents");
    return entry(addr, events);
}

// The tracks are an array whose element size is fixed at compile time. If the struct changes on
// one side only, even the second element is read from the wrong place.
void STACKKIT_PlayerSetTracks(const U8 addr[6], const STACKKIT_Track* tracks, U32 count)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetTracks)>("STACKKIT_PlayerSetTracks");
    return entry(addr, tracks, count);
}

// One count serves a signature with two arrays, values and texts, and the forwarder compares it
// with neither. The texts are an array of pointers, each leading to a text of its own.
void STACKKIT_PlayerSetSetting(const U8 addr[6], U8 attribute, const U8* values, const char* const* texts, U8 count, U8 current)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetSetting)>("STACKKIT_PlayerSetSetting");
    return entry(addr, attribute, values, texts, count, current);
}

void STACKKIT_PlayerClearSettings(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerClearSettings)>("STACKKIT_PlayerClearSettings");
    return entry(addr);
}

void STACKKIT_PlayerNotifySettings(const U8 addr[6], BOOL notify)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerNotifySettings)>("STACKKIT_PlayerNotifySettings");
    return entry(addr, notify);
}

void STACKKIT_PlayerSkip(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSkip)>("STACKKIT_PlayerSkip");
    return entry(addr);
}

void STACKKIT_PlayerSetStatus(const U8 addr[6], U8 playStatus)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetStatus)>("STACKKIT_PlayerSetStatus");
    return entry(addr, playStatus);
}

// The position is in milliseconds, and 32 bits hold about 49 days of them.
void STACKKIT_PlayerSetPosition(const U8 addr[6], U32 positionMs)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetPosition)>("STACKKIT_PlayerSetPosition");
    return entry(addr, positionMs);
}

// Attribute and value are both U8; the attribute goes first.
void STACKKIT_PlayerChangeSetting(const U8 addr[6], U8 attribute, U8 value)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerChangeSetting)>("STACKKIT_PlayerChangeSetting");
    return entry(addr, attribute, value);
}

void STACKKIT_PlayerSetBattery(const U8 addr[6], U8 battery)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetBattery)>("STACKKIT_PlayerSetBattery");
    return entry(addr, battery);
}

void STACKKIT_PlayerSetSystem(const U8 addr[6], U8 system)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetSystem)>("STACKKIT_PlayerSetSystem");
    return entry(addr, system);
}

// Player and counter are both U16, so only their order separates them.
void STACKKIT_PlayerSetAddressed(const U8 addr[6], U16 playerId, U16 uidCounter)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetAddressed)>("STACKKIT_PlayerSetAddressed");
    return entry(addr, playerId, uidCounter);
}

// Sets the counter without naming a player, unlike STACKKIT_PlayerSetAddressed.
void STACKKIT_PlayerSetUids(const U8 addr[6], U16 uidCounter)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerSetUids)>("STACKKIT_PlayerSetUids");
    return entry(addr, uidCounter);
}

void STACKKIT_PlayerNotify(const U8 addr[6], U8 event)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerNotify)>("STACKKIT_PlayerNotify");
    return entry(addr, event);
}

// Three U8 in a row, PDU, mode and error code, before a 32-bit count.
void STACKKIT_PlayerScript(const U8 addr[6], U8 pduId, U8 mode, U8 errorCode, U32 times)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerScript)>("STACKKIT_PlayerScript");
    return entry(addr, pduId, mode, errorCode, times);
}

void STACKKIT_PlayerAnswerBytes(const U8 addr[6], U8 pduId, const U8* bytes, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerAnswerBytes)>("STACKKIT_PlayerAnswerBytes");
    return entry(addr, pduId, bytes, length);
}

// Has the signature of STACKKIT_MediaAnswer, so the two share the template's cached dlsym result
// but keep separate entries.
void STACKKIT_PlayerKitAnswer(const char* name, BtStatus status, U32 times)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerKitAnswer)>("STACKKIT_PlayerKitAnswer");
    return entry(name, status, times);
}

BOOL STACKKIT_PlayerGetState(const U8 addr[6], STACKKIT_PlayerState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerGetState)>("STACKKIT_PlayerGetState");
    return entry(addr, state);
}

// The last parameter is called size here and capacity elsewhere; to the forwarder it is simply a
// U32.
U32 STACKKIT_PlayerCommands(const U8 addr[6], char* text, U32 size)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PlayerCommands)>("STACKKIT_PlayerCommands");
    return entry(addr, text, size);
}

// No address is taken: both values are U16, frame size first and credits second.
void STACKKIT_RfSetPhoneDefaults(U16 frameSize, U16 initialCredits)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfSetPhoneDefaults)>("STACKKIT_RfSetPhoneDefaults");
    return entry(frameSize, initialCredits);
}

void STACKKIT_RfSetPhoneServer(const U8 addr[6], U8 serverChannel, U16 answer)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfSetPhoneServer)>("STACKKIT_RfSetPhoneServer");
    return entry(addr, serverChannel, answer);
}

U32 STACKKIT_RfPhoneOpen(const U8 addr[6], U8 serverChannel)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneOpen)>("STACKKIT_RfPhoneOpen");
    return entry(addr, serverChannel);
}

// The port is a U32, as in the port functions that follow; keeping it in a U16 would lose its
// upper half.
U32 STACKKIT_RfPhoneLastPort(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneLastPort)>("STACKKIT_RfPhoneLastPort");
    return entry(addr);
}

BOOL STACKKIT_RfPhonePort(U32 port, STACKKIT_RfPortState* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhonePort)>("STACKKIT_RfPhonePort");
    return entry(port, state);
}

// The length is 32 bits wide, where STACKKIT_RfPhoneSendFrame takes only 16. A length of 65537
// arrives whole here and as 1 there.
void STACKKIT_RfPhoneSend(U32 port, const U8* data, U32 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneSend)>("STACKKIT_RfPhoneSend");
    return entry(port, data, length);
}

void STACKKIT_RfPhoneSendFrame(U32 port, const U8* data, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneSendFrame)>("STACKKIT_RfPhoneSendFrame");
    return entry(port, data, length);
}

// The BOOL says which state is wanted, so releasing takes a second call with FALSE.
void STACKKIT_RfPhoneHoldCredits(U32 port, BOOL hold)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneHoldCredits)>("STACKKIT_RfPhoneHoldCredits");
    return entry(port, hold);
}

void STACKKIT_RfPhoneGrantCredits(U32 port, U16 credits)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneGrantCredits)>("STACKKIT_RfPhoneGrantCredits");
    return entry(port, credits);
}

void STACKKIT_RfPhoneClose(U32 port)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneClose)>("STACKKIT_RfPhoneClose");
    return entry(port);
}

// The data is a buffer for the kit to write to, although the parameter looks like that of the send
// functions.
U32 STACKKIT_RfPhoneReceived(U32 port, U8* data, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfPhoneReceived)>("STACKKIT_RfPhoneReceived");
    return entry(port, data, capacity);
}

// The lengths are U16 elements, so the caller's array must be of that type.
U32 STACKKIT_RfSentPackets(U32 port, U16* lengths, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfSentPackets)>("STACKKIT_RfSentPackets");
    return entry(port, lengths, capacity);
}

// Asks by server channel alone, without a phone's address.
BOOL STACKKIT_RfServerRegistered(U8 serverChannel)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfServerRegistered)>("STACKKIT_RfServerRegistered");
    return entry(serverChannel);
}

BOOL STACKKIT_RfServerOffered(U8 serverChannel)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_RfServerOffered)>("STACKKIT_RfServerOffered");
    return entry(serverChannel);
}

void STACKKIT_PhoneScoConnect(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneScoConnect)>("STACKKIT_PhoneScoConnect");
    return entry(addr);
}

void STACKKIT_PhoneScoDisconnect(const U8 addr[6], U8 reason)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneScoDisconnect)>("STACKKIT_PhoneScoDisconnect");
    return entry(addr, reason);
}

BOOL STACKKIT_GetPhoneSco(const U8 addr[6], STACKKIT_PhoneSco* state)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_GetPhoneSco)>("STACKKIT_GetPhoneSco");
    return entry(addr, state);
}

BOOL STACKKIT_PhoneAddSdpRecord(const U8 addr[6], const U8* attributeList, U16 length)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneAddSdpRecord)>("STACKKIT_PhoneAddSdpRecord");
    return entry(addr, attributeList, length);
}

void STACKKIT_PhoneClearSdpRecords(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneClearSdpRecords)>("STACKKIT_PhoneClearSdpRecords");
    return entry(addr);
}

// The record is const here, as it goes to the kit; STACKKIT_DidRecord takes a writable one.
void STACKKIT_PhoneSetDeviceId(const U8 addr[6], const DidRecord* record)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSetDeviceId)>("STACKKIT_PhoneSetDeviceId");
    return entry(addr, record);
}

// The delay is in milliseconds, so two seconds are passed as 2000.
void STACKKIT_PhoneSetSdpDelay(const U8 addr[6], U32 delayMs)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSetSdpDelay)>("STACKKIT_PhoneSetSdpDelay");
    return entry(addr, delayMs);
}

// Length and error code are neighbours of the same U16 type. Swapping them would announce the
// error value as the number of bytes.
void STACKKIT_PhoneSdpNextAnswer(const U8 addr[6], U8 kind, const U8* bytes, U16 length, U16 errorCode)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSdpNextAnswer)>("STACKKIT_PhoneSdpNextAnswer");
    return entry(addr, kind, bytes, length, errorCode);
}

// The capacity and the result are U16 but the index is U32, so a buffer should not be announced as
// 65536 bytes: that becomes 0.
U16 STACKKIT_PhoneSdpRequest(const U8 addr[6], U32 index, U8* out, U16 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSdpRequest)>("STACKKIT_PhoneSdpRequest");
    return entry(addr, index, out, capacity);
}

U32 STACKKIT_PhoneSdpRequestCount(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSdpRequestCount)>("STACKKIT_PhoneSdpRequestCount");
    return entry(addr);
}

BOOL STACKKIT_PhoneSdpKeepAlive(const U8 addr[6])
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_PhoneSdpKeepAlive)>("STACKKIT_PhoneSdpKeepAlive");
    return entry(addr);
}

U32 STACKKIT_LocalSdpRecordCount(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_LocalSdpRecordCount)>("STACKKIT_LocalSdpRecordCount");
    return entry();
}

// Like STACKKIT_PhoneSdpRequest but without an address.
U16 STACKKIT_LocalSdpRecord(U32 index, U8* out, U16 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_LocalSdpRecord)>("STACKKIT_LocalSdpRecord");
    return entry(index, out, capacity);
}

// Two buffers, each followed by its own U16 size: parms is read-only and out is open for writing.
U16 STACKKIT_LocalSdpQuery(const U8* parms, U16 length, U8* out, U16 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_LocalSdpQuery)>("STACKKIT_LocalSdpQuery");
    return entry(parms, length, out, capacity);
}

// The records are written by the kit as whole structs, so BtSecurityRecord must have the same
// layout on both sides.
U32 STACKKIT_SecurityRecords(BtSecurityRecord* records, U32 capacity)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SecurityRecords)>("STACKKIT_SecurityRecords");
    return entry(records, capacity);
}

// The surrounding C linkage keeps symbol names free of parameter types. That is why the plain
// strings match the function names, and why two control functions cannot share a name and differ
// only in their parameters.
BOOL STACKKIT_SimplePairingDebugMode(void)
{
    static const auto entry = stackkit::control::entry<decltype(&STACKKIT_SimplePairingDebugMode)>("STACKKIT_SimplePairingDebugMode");
    return entry();
}

} // extern "C"
