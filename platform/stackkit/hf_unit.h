#pragma once

// Between the kit's hands-free unit and the scripted audio gateway behind it. Everything here runs
// with the stack lock held.

#include <stackkit/hf.h>

#include <functional>
#include <string>

namespace stackkit {

// The stack lock for the HF unit's and the gateway's state.
struct HfLock {
    HfLock();
    ~HfLock();
    HfLock(const HfLock&) = delete;
    HfLock& operator=(const HfLock&) = delete;
};

// Runs `work` in the next stack pass.
void hfLater(std::function<void()> work);
// Whether `channel` is still registered.
bool hfRegistered(const HfChannel* channel);
// The registered channels in registration order.
HfChannel* hfFirstChannel(bool (*match)(const HfChannel*));
// Hands an event to the channel's callback (in a stack pass); the remote device is the channel's.
void hfReport(HfChannel* channel, HfCallbackParms& parms);
void hfReportValue(HfChannel* channel, U8 event, U32 value);
// Ends the command out on the channel: status 0 done, 1 failed with `extErr`.
void hfComplete(HfChannel* channel, U8 status, U8 extErr);
// The phone asks to connect to `channel`.
void hfIncoming(HfChannel* channel, const BD_ADDR& remote);
// The service link of a channel came up, or went down with `reason`.
void hfServiceUp(HfChannel* channel);
void hfServiceDown(HfChannel* channel, U16 reason, U8 hciError);
// The ACL link to the phone of `addr` went (every phone's when null, the transport to the
// controller having failed): its service links (and their audio links) are gone, and each channel
// hears so with the disconnect reason and the link's HCI error, as from a stack whose link or
// radio went away.
void hfLinksLost(const U8* addr, U16 reason, U8 hciError);
// The link to the phone of `addr` came up: the service links that waited for it come up on it.
void hfLinkUp(const U8 addr[6]);
// The gateway sets up the audio link after an audio request (the HF unit asks the host first).
void hfAudioOffered(HfChannel* channel);
void hfAudioDown(HfChannel* channel);
// The codecs the HF side offered with AT+BAC.
U32 hfCodecMask();

// The gateway's side.
void agLine(HfChannel* channel, const std::string& line);
void agServiceUp(HfChannel* channel);
void agServiceDown();
void agAudioRequestedByHf(HfChannel* channel);
void agCodecConfirmed(HfChannel* channel, U16 codec);
void agAudio(bool up, U16 codec);
void resetAg();
void resetHf();

} // namespace stackkit
