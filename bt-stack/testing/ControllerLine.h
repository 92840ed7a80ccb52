#pragma once

// What the library's tests share for a controller on a pty: the H4 bytes of commands and answers,
// the transcript lines the fake controller writes, and a call run while the manual clock is moved
// on whenever the controller leaves the library waiting for an answer that will not come.

#include <quenta/qjclock.h>

#include "btcontroller/ControllerModel.h"
#include "btcontroller/FakeController.h"
#include "testsupport/WaitFor.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quenta::test {

using btcontroller::Bytes;

inline Bytes command(uint16_t opcode, const Bytes& params = {})
{
    Bytes out{0x01, static_cast<uint8_t>(opcode & 0xFF), static_cast<uint8_t>(opcode >> 8),
              static_cast<uint8_t>(params.size())};
    out.insert(out.end(), params.begin(), params.end());
    return out;
}

inline Bytes complete(uint16_t opcode, const Bytes& returnParams = {0x00})
{
    return btcontroller::commandCompleteEvent(opcode, returnParams);
}

// One transcript line: the line speed, '>' host to controller or '<' back, the bytes.
struct Line {
    unsigned speed;
    char direction;
    Bytes bytes;
};

inline std::string transcriptOf(const std::vector<Line>& lines)
{
    std::string text;
    char hex[4];
    for (const Line& line : lines) {
        text += std::to_string(line.speed) + ' ' + line.direction;
        for (uint8_t b : line.bytes) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            text += hex;
        }
        text += '\n';
    }
    return text;
}

// Names the controller's pty and a patch file (written at `patchPath`, one minidriver record) to
// the library through its settings; detachController takes the settings back.
inline void attachController(const btcontroller::FakeController& controller, const std::string& patchPath)
{
    std::ofstream(patchPath, std::ios::binary).write("\x4c\xfc\x02\x00\x01", 5);
    setenv("QUENTA_UART_DEVICE", controller.devicePath().c_str(), 1);
    setenv("QUENTA_PATCH_FILE", patchPath.c_str(), 1);
}

inline void detachController()
{
    unsetenv("QUENTA_UART_DEVICE");
    unsetenv("QUENTA_PATCH_FILE");
}

// The parameters of the commands with `opcode` that reached the controller, oldest first.
inline std::vector<Bytes> sentParams(const btcontroller::FakeController& controller, uint16_t opcode)
{
    std::vector<Bytes> found;
    for (const btcontroller::HciCommand& c : controller.commands()) {
        if (c.opcode == opcode) {
            found.push_back(c.params);
        }
    }
    return found;
}

// Runs `call` on a thread of its own; while the controller's last command is unanswered the
// manual clock moves on, so that the library's waits for the answer end as they would. Only a
// command of this call counts: one an earlier case left unanswered would move the clock under
// the call's own start, before it has sent anything.
template <typename Result, typename Call>
Result runAgainst(const btcontroller::FakeController& controller, Call call)
{
    const std::size_t earlier = controller.commands().size();
    std::atomic<bool> done{false};
    Result result{};
    std::thread caller([&] {
        result = call();
        done = true;
    });
    zorv::test::waitFor([&] {
        if (!done.load() && controller.lastCommandUnanswered() && controller.commands().size() > earlier) {
            QJCLOCK_Advance(100);
        }
        return done.load();
    });
    caller.join();
    return result;
}

} // namespace quenta::test
