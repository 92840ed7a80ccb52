#pragma once

// Between the kit's AVRCP control channel and its metadata commands: the phone on the channel,
// the reports to the host, work for a later pass that ends with the connection, and what the
// metadata side forgets when the connection ends or the kit is reset. Everything here runs under
// the stack lock.

#include <stackkit/avrcp.h>

#include <array>
#include <functional>
#include <vector>

namespace stackkit {

// The address of the phone connected on the host's channel; false when none is.
bool avrcpConnectedPeer(std::array<U8, 6>& addr);
AvrcpChannel* avrcpHostChannel();
void avrcpReport(AvrcpCallbackParms& parms);
// Runs `work` in the next pass unless the connection it belongs to has ended.
void avrcpLater(std::function<void()> work);

// The metadata side (avrcp_metadata.cpp): the connection ended, or the kit forgets every phone.
void avrcpMetadataDown();
void avrcpMetadataForget();
// The phone of `addr` notifies the change of `event` with these parameters (after the event id).
void avrcpMetadataNotify(const std::array<U8, 6>& addr, U8 event, const std::vector<U8>& params);

// The phone's answer to one command.
struct PlayerAnswer {
    enum Kind { Stable, Interim, Rejected, Silent } kind = Stable;
    U8 errorCode = 0;
    std::vector<U8> params; // after the PDU header
};
// The phone's player (media_player.cpp) answers a command (its bytes from the PDU id on).
PlayerAnswer playerAnswer(const std::array<U8, 6>& addr, const std::vector<U8>& command);
// The connection to the phone ended: its registrations go.
void playerConnectionDown(const std::array<U8, 6>& addr);

} // namespace stackkit
