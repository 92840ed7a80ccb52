#pragma once

// Between the kit's AVRCP control channel, its browsing channel and the scripted phones' media
// libraries. Everything here runs with the stack lock held.

#include <stackkit/avrcp.h>

#include <vector>

namespace stackkit {

// The control channel went down: the browsing channel, which lives inside it, follows with its
// own event.
void browsingControlDown();
// The phones are forgotten: the browsing channel goes without an event.
void browsingForget();
// The phone's answer to a browsing or controller command (parameters, status first); false when
// it stays silent.
bool phoneBrowseAnswer(const U8* addr, U8 pduId, const U8* params, U16 length, std::vector<U8>& answer);
// The largest browsing command the phone takes.
U16 phoneBrowseMtu(const U8* addr);
// The phone's view of its browsing channel.
void phoneBrowseConnected(const U8* addr, bool up);

} // namespace stackkit
