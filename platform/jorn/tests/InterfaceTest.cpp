#include "platform/jorn/EndpointAddress.h"
#include "platform/jorn/Interface.h"
#include "platform/jorn/testing/JornPeer.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/WaitFor.h"
#include "testsupport/LogMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using jorn::test::Packet;
using jorn::test::Peer;
using zorv::test::waitFor;

// A plain socket of the test, bound to any abstract name or to none.
class RawSocket {
public:
    RawSocket() : mFd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~RawSocket() { ::close(mFd); }

    bool bindName(const std::string& name)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        return ::bind(mFd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }

    bool sendTo(unsigned short id, const std::string& bytes)
    {
        const auto address = jorn::endpointAddress(jorn::endpointNamespace(), id);
        return ::sendto(mFd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address->address),
                        address->length) == static_cast<ssize_t>(bytes.size());
    }

    // Bytes this socket sent that their receiver has not read yet.
    int unread() const
    {
        int bytes = -1;
        return ::ioctl(mFd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
    }

    std::string receive()
    {
        std::string buffer(jorn::kMaxPacketSize, '\0');
        const ssize_t size = ::recv(mFd, buffer.data(), buffer.size(), 0);
        buffer.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return buffer;
    }

private:
    int mFd;
};

std::string ownName(unsigned short id)
{
    return jorn::endpointNamespace() + "/" + std::to_string(id);
}

std::string pattern(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    }
    return bytes;
}

} // namespace

TEST(JornInterface, AnIdThatIsOpenCannotBeOpenedAgainUntilItIsClosed)
{
    plumex::LogCapture log;
    auto first = jorn::Interface::open(300);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id(), 300);
    EXPECT_EQ(jorn::Interface::open(300), nullptr);
    EXPECT_EQ(log.levelOf("IPC id 300 is already open"), plumex::kTraceError);

    // A name held by any socket counts, whoever holds it.
    RawSocket squatter;
    ASSERT_TRUE(squatter.bindName(ownName(301)));
    EXPECT_EQ(jorn::Interface::open(301), nullptr);

    // Closing leaves nothing behind that would keep the id taken.
    first.reset();
    EXPECT_NE(jorn::Interface::open(300), nullptr);
}

TEST(JornInterface, ASendToAnIdThatNoProcessHasOpenFails)
{
    plumex::LogCapture log;
    auto sender = jorn::Interface::open(310);
    ASSERT_NE(sender, nullptr);
    EXPECT_FALSE(sender->send_pkt(311, 3, "abc"));
    EXPECT_THAT(log, zorv::test::Logged("IPC id 311 is not open"));

    // A peer that ran and ended is not running either.
    {
        Peer gone(312);
        ASSERT_TRUE(sender->send_pkt(312, 1, "x"));
    }
    EXPECT_FALSE(sender->send_pkt(312, 1, "x"));
}

TEST(JornInterface, ThePacketOfTheLargestSizeArrivesWholeAndALargerOneIsRefused)
{
    Peer receiver(320);
    auto sender = jorn::Interface::open(321);
    ASSERT_TRUE(receiver.isOpen());
    ASSERT_NE(sender, nullptr);

    const std::string largest = pattern(jorn::kMaxPacketSize, 7);
    plumex::LogCapture log;
    ASSERT_TRUE(sender->send_pkt(320, jorn::kMaxPacketSize, largest.data()));
    const std::string tooLarge = pattern(jorn::kMaxPacketSize + 1, 9);
    EXPECT_FALSE(sender->send_pkt(320, jorn::kMaxPacketSize + 1, tooLarge.data()));
    EXPECT_EQ(log.levelOf("is larger than"), plumex::kTraceError);
    ASSERT_TRUE(sender->send_pkt(320, 0, nullptr));

    const auto first = receiver.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->source, 321);
    EXPECT_TRUE(first->bytes == largest);
    const auto second = receiver.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->bytes, "");
}

TEST(JornInterface, EachPacketBringsExactlyItsOwnBytesWhateverCameBefore)
{
    // The receive thread reads every packet into the same buffer: a packet must never show
    // bytes of a longer one before it, nor of one that was too large and dropped.
    Peer receiver(325);
    ASSERT_TRUE(receiver.isOpen());
    RawSocket sender;
    ASSERT_TRUE(sender.bindName(ownName(326)));
    plumex::LogCapture log;

    const struct {
        std::size_t size;
        bool delivered;
    } cases[] = {
        {jorn::kMaxPacketSize, true},     {1, true}, {jorn::kMaxPacketSize + 1, false},
        {jorn::kMaxPacketSize - 1, true}, {0, true}, {4097, true},
    };
    std::vector<std::string> expected;
    unsigned seed = 1;
    for (const auto& packet : cases) {
        const std::string bytes = pattern(packet.size, seed++);
        ASSERT_TRUE(sender.sendTo(325, bytes)) << packet.size << " bytes";
        if (packet.delivered) {
            expected.push_back(bytes);
        }
    }

    for (const std::string& bytes : expected) {
        const auto packet = receiver.next();
        ASSERT_TRUE(packet.has_value()) << bytes.size() << " bytes";
        EXPECT_EQ(packet->source, 326);
        EXPECT_TRUE(packet->bytes == bytes) << "expected " << bytes.size() << " bytes, got " << packet->bytes.size();
    }
    EXPECT_EQ(receiver.waiting(), 0u);
    EXPECT_EQ(log.levelOf("packet of 65537 bytes from 326 is larger than 65536 bytes; dropped"),
              plumex::kTraceWarning);
}

TEST(JornInterface, TheReceiverKnowsTheSenderFromTheTransportOnly)
{
    Peer receiver(12);
    ASSERT_TRUE(receiver.isOpen());
    plumex::LogCapture log;

    // The packets claim to come from 8; none of these sockets holds an IPC id of this space.
    RawSocket unnamed;
    RawSocket otherSpace;
    ASSERT_TRUE(otherSpace.bindName("other-space/8"));
    RawSocket lookAlike;
    ASSERT_TRUE(lookAlike.bindName(ownName(8) + "x"));
    RawSocket paddedId;
    ASSERT_TRUE(paddedId.bindName(jorn::endpointNamespace() + "/008"));
    for (RawSocket* forger : {&unnamed, &otherSpace, &lookAlike, &paddedId}) {
        EXPECT_TRUE(forger->sendTo(12, "from 8"));
    }
    // Nor can a socket take the name of an id that is open.
    RawSocket thief;
    EXPECT_FALSE(thief.bindName(ownName(12)));

    // A process with id 50 is seen as 50, whatever its packet says.
    RawSocket honest;
    ASSERT_TRUE(honest.bindName(ownName(50)));
    ASSERT_TRUE(honest.sendTo(12, "from 8"));

    const auto packet = receiver.next();
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->source, 50);
    EXPECT_EQ(packet->bytes, "from 8");
    EXPECT_EQ(receiver.waiting(), 0u);
    EXPECT_EQ(log.count("packet of 6 bytes from a socket without an IPC id dropped"), 4u);
}

TEST(JornInterface, SendsToAFullReceiverReturnAtOnceAndArriveInOrderWhenItReads)
{
    // The receiver holds the id but reads nothing until the end: every send beyond what the
    // kernel queues for it must return without waiting.
    RawSocket slowReader;
    ASSERT_TRUE(slowReader.bindName(ownName(330)));
    auto sender = jorn::Interface::open(331);
    ASSERT_NE(sender, nullptr);

    constexpr int kPackets = 300;
    for (int i = 0; i < kPackets; ++i) {
        const std::string bytes = std::to_string(i) + pattern(2000, i);
        ASSERT_TRUE(sender->send_pkt(330, static_cast<unsigned int>(bytes.size()), bytes.data()));
    }
    EXPECT_FALSE(sender->flush(std::chrono::milliseconds(20)));

    for (int i = 0; i < kPackets; ++i) {
        ASSERT_EQ(slowReader.receive(), std::to_string(i) + pattern(2000, i)) << "packet " << i;
    }
    EXPECT_TRUE(sender->flush());
}

TEST(JornInterface, PacketsOfManySendingThreadsKeepTheirOrderUnderLoad)
{
    Peer receiver(340);
    ASSERT_TRUE(receiver.isOpen());
    std::vector<std::shared_ptr<jorn::Interface>> senders{jorn::Interface::open(341), jorn::Interface::open(342)};
    ASSERT_NE(senders[0], nullptr);
    ASSERT_NE(senders[1], nullptr);

    constexpr int kThreadsPerSender = 3;
    constexpr int kPacketsPerThread = 800;
    std::vector<std::thread> threads;
    for (auto& sender : senders) {
        for (int thread = 0; thread < kThreadsPerSender; ++thread) {
            threads.emplace_back([&sender, thread] {
                for (int sequence = 0; sequence < kPacketsPerThread; ++sequence) {
                    // "<thread> <sequence> " and a body of 0 to 8 KiB.
                    std::string bytes = std::to_string(thread) + " " + std::to_string(sequence) + " ";
                    bytes += pattern(static_cast<std::size_t>(sequence * 37 % 8193), sequence);
                    sender->send_pkt(340, static_cast<unsigned int>(bytes.size()), bytes.data());
                }
            });
        }
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::map<std::pair<unsigned short, int>, int> nextSequence;
    for (int received = 0; received < 2 * kThreadsPerSender * kPacketsPerThread; ++received) {
        const auto packet = receiver.next();
        ASSERT_TRUE(packet.has_value()) << "after " << received << " packets";
        int thread = -1;
        int sequence = -1;
        ASSERT_EQ(std::sscanf(packet->bytes.c_str(), "%d %d ", &thread, &sequence), 2);
        int& expected = nextSequence[{packet->source, thread}];
        ASSERT_EQ(sequence, expected) << "from " << packet->source << " thread " << thread;
        const std::string header = std::to_string(thread) + " " + std::to_string(sequence) + " ";
        ASSERT_TRUE(packet->bytes.substr(header.size()) ==
                    pattern(static_cast<std::size_t>(sequence * 37 % 8193), sequence));
        ++expected;
    }
    EXPECT_EQ(nextSequence.size(), 2u * kThreadsPerSender);
    EXPECT_EQ(receiver.waiting(), 0u);
}

TEST(JornInterface, AListSendReachesEveryOpenIdAndReportsTheMissingOne)
{
    Peer first(350);
    Peer second(351);
    auto sender = jorn::Interface::open(352);
    ASSERT_NE(sender, nullptr);
    const unsigned short ids[] = {350, 353, 351};
    EXPECT_FALSE(sender->send_pkt(ids, 3, 4, "list"));
    for (Peer* peer : {&first, &second}) {
        const auto packet = peer->next();
        ASSERT_TRUE(packet.has_value());
        EXPECT_EQ(packet->source, 352);
        EXPECT_EQ(packet->bytes, "list");
    }
    EXPECT_TRUE(sender->send_pkt(ids, 1, 4, "list"));
}

TEST(JornInterface, AReceiverThatReadsNothingDelaysOnlyItsOwnPackets)
{
    // 360 holds its id and reads nothing; 361 reads. The sender's packets to 360 fill the
    // kernel's queue for 360 and then wait in the sender; its answers to 361 must not.
    RawSocket stalled;
    ASSERT_TRUE(stalled.bindName(ownName(360)));
    Peer reader(361);
    ASSERT_TRUE(reader.isOpen());
    auto sender = jorn::Interface::open(362);
    ASSERT_NE(sender, nullptr);

    constexpr int kAnswers = 40;
    constexpr int kStalledPerAnswer = 15;
    for (int answer = 0; answer < kAnswers; ++answer) {
        for (int i = 0; i < kStalledPerAnswer; ++i) {
            const std::string bytes = std::to_string(answer * kStalledPerAnswer + i);
            ASSERT_TRUE(sender->send_pkt(360, static_cast<unsigned int>(bytes.size()), bytes.data()));
        }
        const std::string bytes = "answer " + std::to_string(answer);
        ASSERT_TRUE(sender->send_pkt(361, static_cast<unsigned int>(bytes.size()), bytes.data()));
    }
    for (int answer = 0; answer < kAnswers; ++answer) {
        const auto packet = reader.next();
        ASSERT_TRUE(packet.has_value()) << "answer " << answer << " of " << kAnswers << " did not arrive";
        EXPECT_EQ(packet->bytes, "answer " + std::to_string(answer));
    }
    EXPECT_FALSE(sender->flush(std::chrono::milliseconds(20)));

    // Once 360 reads, it gets every one of its packets, in order.
    for (int i = 0; i < kAnswers * kStalledPerAnswer; ++i) {
        ASSERT_EQ(stalled.receive(), std::to_string(i));
    }
    EXPECT_TRUE(sender->flush());
}

TEST(JornInterface, PacketsForAReceiverThatReadsNothingWaitUpToABoundAndTheDroppingIsLogged)
{
    // The bound counts packets, and bytes for large ones.
    const struct {
        std::size_t size;
        const char* full;
    } cases[] = {
        {1, "IPC id 370 takes no packets: 4096 packets (4096 bytes) from 371 wait for it"},
        {jorn::kMaxPacketSize, "IPC id 370 takes no packets: 256 packets (16777216 bytes) from 371 wait for it"},
    };
    for (const auto& bound : cases) {
        SCOPED_TRACE(std::to_string(bound.size) + "-byte packets");
        RawSocket stalled;
        ASSERT_TRUE(stalled.bindName(ownName(370)));
        auto sender = jorn::Interface::open(371);
        ASSERT_NE(sender, nullptr);
        plumex::LogCapture log;

        // Numbered packets until the sender refuses one, then a few more refused ones.
        std::size_t accepted = 0;
        const std::size_t most = jorn::kSendQueueLimit.packets + 10000;
        auto numbered = [&bound](std::size_t number) {
            std::string bytes = pattern(bound.size, static_cast<unsigned>(number));
            std::memcpy(bytes.data(), &number, std::min(sizeof number, bytes.size()));
            return bytes;
        };
        while (accepted < most) {
            const std::string bytes = numbered(accepted);
            if (!sender->send_pkt(370, static_cast<unsigned int>(bytes.size()), bytes.data())) {
                break;
            }
            ++accepted;
        }
        ASSERT_LT(accepted, most);
        const std::string more = numbered(accepted);
        for (int refused = 1; refused < 5; ++refused) {
            EXPECT_FALSE(sender->send_pkt(370, static_cast<unsigned int>(more.size()), more.data()));
        }
        EXPECT_EQ(log.levelOf(bound.full), plumex::kTraceWarning) << log.texts().back();
        EXPECT_EQ(log.count("IPC id 370 takes no packets"), 1u);

        // What was taken arrives whole and in order; then the sender says how many it dropped.
        for (std::size_t i = 0; i < accepted; ++i) {
            ASSERT_TRUE(stalled.receive() == numbered(i)) << "packet " << i;
        }
        EXPECT_THAT(log,
                    zorv::test::EventuallyLogged("IPC id 370 takes packets again; 5 packets from 371 to it were dropped"));
        ASSERT_TRUE(sender->send_pkt(370, 1, "x"));
        EXPECT_EQ(stalled.receive(), "x");
    }
}

TEST(JornInterface, ReceivedPacketsThatNoFrameReadsWaitUpToABound)
{
    const struct {
        std::size_t size;
        std::size_t fits;
    } cases[] = {
        {1, jorn::kReceiveQueueLimit.packets},
        {jorn::kMaxPacketSize, jorn::kReceiveQueueLimit.bytes / jorn::kMaxPacketSize},
    };
    for (const auto& bound : cases) {
        SCOPED_TRACE(std::to_string(bound.size) + "-byte packets");
        // No frame reads this id.
        auto receiver = jorn::Interface::open(380);
        ASSERT_NE(receiver, nullptr);
        RawSocket sender;
        ASSERT_TRUE(sender.bindName(ownName(381)));
        plumex::LogCapture log;

        constexpr std::size_t kDropped = 10;
        for (std::size_t i = 0; i < bound.fits + kDropped; ++i) {
            ASSERT_TRUE(sender.sendTo(380, pattern(bound.size, static_cast<unsigned>(i))));
        }
        const std::string full = "IPC id 380: " + std::to_string(bound.fits) +
                                 " received packets wait to be read; packet of " + std::to_string(bound.size) +
                                 " bytes from 381 dropped";
        // The socket is empty as soon as the stand-in has read the last packet; it drops it a
        // moment later, so the count of dropped packets is what the test waits for.
        ASSERT_TRUE(waitFor([&] { return receiver->receivedDropped() == kDropped; }))
            << receiver->receivedDropped() << " dropped, " << sender.unread() << " bytes unread";
        EXPECT_THAT(log, zorv::test::Logged(full)) << receiver->received().size() << " packets wait";

        // Once the frame reads, packets are taken again and the count of lost ones is logged.
        const std::atomic<bool> stop{false};
        frame::Message::Item item;
        ASSERT_TRUE(receiver->received().take(item, stop));
        EXPECT_TRUE(std::string(item.bytes.data(), item.length) == pattern(bound.size, 0));
        ASSERT_TRUE(sender.sendTo(380, "after"));
        ASSERT_THAT(log,
                    zorv::test::EventuallyLogged("IPC id 380: received packets are read again; 10 packets were dropped"));
        EXPECT_EQ(receiver->received().size(), bound.fits);
        for (std::size_t i = 1; i < bound.fits; ++i) {
            ASSERT_TRUE(receiver->received().take(item, stop));
            ASSERT_TRUE(std::string(item.bytes.data(), item.length) == pattern(bound.size, static_cast<unsigned>(i)))
                << "packet " << i;
        }
        ASSERT_TRUE(receiver->received().take(item, stop));
        EXPECT_EQ(std::string(item.bytes.data(), item.length), "after");
    }
}
