#pragma once

// What the radio layer's files share: the transport of the bring-up, the version data, and a
// kit command sent from the radio layer's own threads.

#include <stackkit/me.h>

#include <quenta/qjuart.h>

#include <stdint.h>

namespace quenta::radio {

constexpr uint8_t kModule = 28;

// The completion of a kit command the radio layer sent and does not wait for: the command's
// opcode and whether the controller answered it with a successful Command Complete.
using KitCommandDone = void (*)(uint16_t opcode, bool completed, void* context);

// Hands a command to the kit with a token and a copy of the parameters of its own; `done` (may be
// null) runs in the kit's pass once the command ended. Answers the kit's status (pending when sent).
BtStatus sendKitCommand(uint16_t opcode, const uint8_t* params, uint8_t length, KitCommandDone done,
                        void* context);

// Whether the kit's answer to a command completed it: no kit error, Command Complete, status 0.
bool commandSucceeded(const BtEvent* event);

} // namespace quenta::radio
