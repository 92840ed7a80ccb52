// A burst of numbered messages from one device endpoint to applications that read at once,
// late, slowly or not at all.
#include "libwhorl/tests/Delivery.h"

#include "libwhorl/tests/WhorlTestClient.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace whorl::test {

namespace {

// Sends one burst from a single device endpoint through the switch and reports how each
// application fared. The device registers first, then the applications one by one, each confirmed
// by a fence message that came through. At-once and slow readers start before the burst is sent,
// late ones after it, and stalled ones only once readersDone has returned. Each thread writes to
// its own Reader alone, and deliver judges the results after joining them all, so no lock is
// needed.
constexpr uint32_t kDeviceData = 22041;
const std::string kFence = "fence ";

// Both read the message in place: a copy of each long body would cost the readers more than the
// switch's work.
bool isFence(const std::vector<uint8_t>& message)
{
    // The length test comes first: with fewer than 78 bytes, 72 of header and 6 of text, memcmp
    // would read past the end.
    return message.size() >= kHeaderSize + kFence.size() &&
           std::memcmp(message.data() + kHeaderSize, kFence.data(), kFence.size()) == 0;
}

bool isNumbered(const std::vector<uint8_t>& message, std::size_t bytes, uint32_t index)
{
    if (cmdOf(message) != kDeviceData || message.size() != kHeaderSize + bytes) {
        return false;
    }
    uint8_t number[sizeof(index)];
    std::memcpy(number, &index, sizeof(index));
    const uint8_t* body = message.data() + kHeaderSize;
    for (std::size_t k = 0; k < bytes; ++k) {
        // Must stay the same formula as in bodyNumbered. For index 2, byte 4 is 2 * 7 + 4 * 13 =
        // 66; bytes 0 to 3 hold the index itself.
        const uint8_t expected = k < sizeof(number) ? number[k] : static_cast<uint8_t>((index * 7 + k * 13) & 0xff);
        if (body[k] != expected) {
            return false;
        }
    }
    return true;
}

// One application: what it read and whether the switch closed it.
struct Reader {
    std::unique_ptr<WhorlTestClient> client;
    // Also the number the next message must carry, so a lost, repeated or reordered message shows
    // up as a fault.
    int received = 0;
    bool closed = false;
    std::string fault;
};

// Reads until every message came, the switch closed the connection, or one is wrong.
void readAll(Reader& reader, const Delivery& delivery, bool slow)
{
    while (reader.received < delivery.messages && reader.fault.empty()) {
        auto next = reader.client->receive();
        if (!next) {
            // Silence and a closed connection both end up here. Being closed is not yet a fault,
            // since deliver decides by the reader's group whether it was acceptable.
            reader.closed = reader.client->waitForClose();
            if (!reader.closed) {
                reader.fault = "nothing came after message " + std::to_string(reader.received);
            }
            return;
        }
        // Fences for applications registered later also reach the earlier ones, because id 22041
        // goes to all applications. They must not count as part of the burst.
        if (isFence(*next)) {
            continue;
        }
        if (!isNumbered(*next, delivery.bodyBytes, static_cast<uint32_t>(reader.received))) {
            uint32_t index = 0;
            // A body shorter than four bytes supplies only what it has, and the rest of the index
            // stays zero.
            std::memcpy(&index, next->data() + kHeaderSize,
                        std::min<std::size_t>(sizeof(index), next->size() - kHeaderSize));
            reader.fault = "message " + std::to_string(reader.received) + " came as " + std::to_string(next->size()) +
                           " bytes numbered " + std::to_string(index);
            return;
        }
        ++reader.received;
        if (slow) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

} // namespace

std::string bodyNumbered(std::size_t bytes, uint32_t index)
{
    std::string body(bytes, '\0');
    for (std::size_t k = 0; k < bytes; ++k) {
        body[k] = static_cast<char>((index * 7 + k * 13) & 0xff);
    }
    // Overwrites the start of the pattern with the index in host byte order; a body under four
    // bytes gets only its first bytes.
    std::memcpy(body.data(), &index, std::min<std::size_t>(sizeof(index), bytes));
    return body;
}

// The registration and the fence come on different connections, so a fence may be routed
// first; then another is sent.
bool registerApplication(WhorlTestClient& application, WhorlTestClient& device, int& fences)
{
    if (!application.send(kCmdRegisterApp, AM_CARPLAY, CP_NONE)) {
        return false;
    }
    for (int attempt = 0; attempt < 600; ++attempt) {
        // The counter runs on across attempts and applications, so a late fence from an earlier
        // attempt cannot be taken for this one.
        const std::string fence = kFence + std::to_string(fences++);
        if (!device.send(kDeviceData, AM_NONE, USB_PORT1, fence)) {
            return false;
        }
        // Other messages read here are dropped, so registration has to be finished before the
        // burst is sent.
        while (auto next = application.receive(std::chrono::milliseconds(200))) {
            if (bodyOf(*next) == fence) {
                return true;
            }
        }
    }
    return false;
}

std::string describe(const Delivery& delivery)
{
    return std::to_string(delivery.messages) + " x " + std::to_string(delivery.bodyBytes) + " B to " +
           std::to_string(delivery.atOnce) + " at once, " + std::to_string(delivery.late) + " late, " +
           std::to_string(delivery.slow) + " slow, " + std::to_string(delivery.stalled) + " stalled";
}

DeliveryOutcome deliver(const std::string& socketPath, const Delivery& delivery,
                        const std::function<void()>& readersDone)
{
    DeliveryOutcome outcome;
    WhorlTestClient device(socketPath);
    if (!device.send(kEvtRegisterDevice, AM_NONE, USB_PORT1)) {
        outcome.faults.push_back("the device cannot register");
        return outcome;
    }
    const int total = delivery.atOnce + delivery.late + delivery.slow + delivery.stalled;
    // Sized once and never grown: the threads keep references to the elements.
    std::vector<Reader> readers(static_cast<std::size_t>(total));
    int fences = 0;
    for (Reader& reader : readers) {
        reader.client = std::make_unique<WhorlTestClient>(socketPath);
        if (!registerApplication(*reader.client, device, fences)) {
            outcome.faults.push_back("an application cannot register");
            return outcome;
        }
    }
    std::vector<uint8_t> burst;
    for (int i = 0; i < delivery.messages; ++i) {
        const std::vector<uint8_t> one =
            message(kDeviceData, AM_NONE, USB_PORT1, bodyNumbered(delivery.bodyBytes, static_cast<uint32_t>(i)));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    const auto reading = [&](int from, int to, bool slow) {
        std::vector<std::thread> threads;
        for (int i = from; i < to; ++i) {
            // The index and the slow flag are copied because both are gone or changed while the
            // thread still runs; the readers and the delivery outlive it.
            threads.emplace_back([&, i, slow] { readAll(readers[static_cast<std::size_t>(i)], delivery, slow); });
        }
        return threads;
    };
    // Readers lie in the order at once, slow, late, stalled. With 2, 1, 1 and 1 of them, lateFrom
    // is 3, stalledFrom is 4 and total is 5.
    const int lateFrom = delivery.atOnce + delivery.slow;
    const int stalledFrom = lateFrom + delivery.late;
    std::vector<std::thread> threads = reading(0, delivery.atOnce, false);
    std::vector<std::thread> slowThreads = reading(delivery.atOnce, lateFrom, true);
    threads.insert(threads.end(), std::make_move_iterator(slowThreads.begin()),
                   std::make_move_iterator(slowThreads.end()));
    // A failed send is noted without returning, since reader threads are running and destroying an
    // unjoined std::thread ends the process.
    if (!device.sendBytes(burst)) {
        outcome.faults.push_back("the device was disconnected while sending");
    }
    std::vector<std::thread> lateThreads = reading(lateFrom, stalledFrom, false);
    threads.insert(threads.end(), std::make_move_iterator(lateThreads.begin()),
                   std::make_move_iterator(lateThreads.end()));
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Called when the other readers have finished and the stalled ones have read nothing of the
    // burst yet.
    readersDone();
    std::vector<std::thread> stalledThreads = reading(stalledFrom, total, false);
    for (std::thread& thread : stalledThreads) {
        thread.join();
    }
    for (int i = 0; i < total; ++i) {
        const Reader& reader = readers[static_cast<std::size_t>(i)];
        const std::string who = (i < delivery.atOnce ? "at once " : i < lateFrom ? "slow " : i < stalledFrom ? "late " : "stalled ") +
                                std::to_string(i);
        if (!reader.fault.empty()) {
            outcome.faults.push_back(who + ": " + reader.fault);
        } else if (reader.received == delivery.messages) {
            ++outcome.keptAll;
        } else if (reader.closed) {
            ++outcome.cut;
            // A stalled reader may be cut without a fault; it only adds to the cut count.
            if (i < stalledFrom) {
                outcome.faults.push_back(who + ": a reader that reads was cut after " +
                                         std::to_string(reader.received) + " messages");
            }
        }
    }
    return outcome;
}

} // namespace whorl::test
