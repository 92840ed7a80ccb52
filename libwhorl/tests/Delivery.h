#pragma once
// A burst of numbered messages from one device endpoint to applications that read at once,
// late, slowly or not at all, on a running switch's socket: the table test runs it on a switch
// in its own process, whorl-delivery on a host from outside.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace whorl::test {

struct Delivery {
    std::size_t bodyBytes;
    int messages;
    // Applications that read from the start, that begin once the device has sent everything,
    // that pause after each message, and that never read.
    int atOnce = 0;
    int late = 0;
    int slow = 0;
    int stalled = 0;
};

struct DeliveryOutcome {
    // Applications that received every message whole and in order.
    int keptAll = 0;
    // Applications the switch disconnected, each after whole messages in order.
    int cut = 0;
    // What went wrong: a message lost, cut, changed or out of order, a reader that reads cut.
    std::vector<std::string> faults;
};

// Registers the applications and the device on the socket, sends the burst in one write and
// reads it at each application. `readersDone` runs once every reading application has finished,
// before the stalled ones are read: the caller lets the switch's time bounds pass there.
DeliveryOutcome deliver(const std::string& socketPath, const Delivery& delivery,
                        const std::function<void()>& readersDone);

std::string describe(const Delivery& delivery);

class WhorlTestClient;

// Registers the client as an application: a fence from the device (a message to every
// application) reaches it once the switch has taken its registration. `fences` numbers them.
bool registerApplication(WhorlTestClient& application, WhorlTestClient& device, int& fences);

// The body of message `index` of a burst: its number, then bytes that depend on both.
std::string bodyNumbered(std::size_t bytes, uint32_t index);

} // namespace whorl::test
