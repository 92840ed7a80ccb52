// The byte ring queue and its message framing.

#include <quenta/qjq.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <cstring>
#include <string>
#include <thread>

namespace quenta::test {
namespace {

class RingQueue : public RuntimeFixture {
protected:
    std::string readAll(QJQ_t* q)
    {
        std::string out(QJQGetReadReady(q), '\0');
        QJQRead(q, reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()));
        return out;
    }
    static const uint8_t* bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }
};

TEST_F(RingQueue, WriteIsAllOrNothingAndReadTakesWhatIsHeld)
{
    uint8_t buf[8];
    QJQ_t q;
    ASSERT_TRUE(QJQCreate(&q, buf, sizeof buf, QJQ_NoFlags));
    // Using 6 of 8 bytes leaves 2, so the 3-byte write is refused whole. After 4 are read, "ef" is
    // left and 6 more fit: two at the end, four at the start.
    EXPECT_EQ(QJQWrite(&q, bytes("abcdef"), 6), 6u);
    EXPECT_EQ(QJQWrite(&q, bytes("ghi"), 3), 0u);
    uint8_t out[16] = {};
    EXPECT_EQ(QJQRead(&q, out, 4), 4u);
    EXPECT_EQ(QJQWrite(&q, bytes("ghijkl"), 6), 6u) << "wraps past the end";
    EXPECT_EQ(QJQGetContiguousReadReady(&q), 4u);
    // Skips 3 of the 8 held bytes and asks for 16, so it gets the 5 left, and takes none of them
    // off.
    EXPECT_EQ(QJQPeekRandom(&q, out, 3, 16), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hijkl");
    EXPECT_EQ(readAll(&q), "efghijkl");
    EXPECT_EQ(QJQRead(&q, out, 4), 0u);
    QJQDestroy(&q);
}

TEST_F(RingQueue, ForcedWriteKeepsTheNewestBytesAndRefusesMoreThanTheBuffer)
{
    QJLOG_SetAbortLevel(1);
    uint8_t guard[16];
    memset(guard, 0xEE, sizeof guard);
    uint8_t buf[8];
    QJQ_t q;
    ASSERT_TRUE(QJQCreate(&q, buf, sizeof buf, QJQ_ReentrantReads | QJQ_ReentrantWrites));
    QJQWrite(&q, bytes("123456"), 6);
    // Four bytes meet 2 free ones, so the oldest two, "12", give way. The answer is 0 here as for
    // the refused write below; just the content tells them apart.
    EXPECT_EQ(QJQForceWrite(&q, bytes("abcd"), 4), 0u);
    EXPECT_EQ(readAll(&q), "3456abcd");
    QJQWrite(&q, bytes("xy"), 2);
    EXPECT_EQ(QJQForceWrite(&q, bytes("0123456789"), 10), 0u);
    EXPECT_EQ(readAll(&q), "xy") << "a forced write longer than the buffer changes nothing";
    EXPECT_TRUE(logged("Assert failed: (len <= pQ->nBufSz)"));
    // The queue is empty, so the 8 bytes of room cap the 100 asked for. Unread bytes count as held
    // again, hence the flush before the next write.
    EXPECT_EQ(QJQUnread(&q, 100), 8u);
    QJQFlush(&q);
    QJQWrite(&q, bytes("abcdefgh"), 8);
    EXPECT_EQ(QJQUnread(&q, 1), 0u) << "a full queue cannot unread";
    QJQDestroy(&q);
}

TEST_F(RingQueue, CommitBeyondTheFreeSpaceIsRefused)
{
    QJLOG_SetAbortLevel(1);
    uint8_t buf[8];
    QJQ_t q;
    ASSERT_TRUE(QJQCreate(&q, buf, sizeof buf, QJQ_NoFlags));
    QJQWrite(&q, bytes("abcde"), 5);
    EXPECT_EQ(QJQGetContiguousWriteReady(&q), 3u);
    memcpy(QJQGetWritePtr(&q), "fgh", 3);
    // The 5 held bytes leave room for 3. The refused commit of 4 moves nothing, so the "fgh"
    // copied in beforehand can still be committed with the right count.
    EXPECT_EQ(QJQCommitWrite(&q, 4), 0u);
    EXPECT_EQ(QJQGetReadReady(&q), 5u);
    EXPECT_EQ(QJQCommitWrite(&q, 3), 3u);
    EXPECT_EQ(QJQCommitRead(&q, 2), 2u);
    EXPECT_EQ(readAll(&q), "cdefgh");
    QJQWrite(&q, bytes("ij"), 2);
    QJQSetRdIdxFromPointer(&q, QJQGetWritePtr(&q));
    EXPECT_EQ(QJQGetReadReady(&q), 0u) << "the write pointer as read position empties the queue";
}

TEST_F(RingQueue, MessageThatDoesNotFitBeforeTheEndWrapsToTheStart)
{
    alignas(4) uint8_t buf[64] = {};
    QJQ_t q;
    ASSERT_TRUE(QJQCreate(&q, buf, sizeof buf, QJQ_NoFlags));
    // Bring the queue to write index 56, read index 24.
    const std::string filler(28, '.');
    uint8_t* first = nullptr;
    // A message takes 4 bytes ahead of its payload and is rounded up to a multiple of 4: 20 takes
    // 24, 28 takes 32, and 10 takes 14, rounded to 16.
    ASSERT_EQ(QJQMsgWriteUnsafe(&q, bytes(filler.c_str()), 20, &first), 20u); // 0..24
    uint8_t* kept = nullptr;
    ASSERT_EQ(QJQMsgWriteUnsafe(&q, bytes(filler.c_str()), 28, &kept), 28u); // 24..56
    QJQMsgSetRdIdxFromPtrUnsafe(&q, first, 20);
    EXPECT_EQ(q.nRdIdx, 24u);
    EXPECT_EQ(q.nWrIdx, 56u);
    uint8_t* payload = nullptr;
    ASSERT_EQ(QJQMsgWriteUnsafe(&q, bytes("0123456789"), 10, &payload), 10u);
    EXPECT_EQ(payload, buf + 4) << "stored at the start, behind a wrap marker at 56";
    EXPECT_EQ(q.nWrIdx, 16u);
    // A message that fits neither before the end nor at the start changes nothing.
    const QJQ_t before = q;
    // It needs 12 + 4 = 16 bytes, but writing stands at 16 and reading at 24, which leaves 8.
    EXPECT_EQ(QJQMsgWriteUnsafe(&q, bytes(filler.c_str()), 12, nullptr), 0u);
    EXPECT_EQ(q.nWrIdx, before.nWrIdx);
    EXPECT_EQ(q.nCount, before.nCount);
    // The reader takes the kept message, then skips the marker to the new one.
    uint8_t* next = nullptr;
    // Getting the next message does not consume it; the commit does, and it takes the pointer just
    // handed out.
    ASSERT_EQ(QJQMsgGetNextPtrUnsafe(&q, &next), 28u);
    EXPECT_EQ(next, kept);
    EXPECT_EQ(QJQMsgCommitReadUnsafe(&q, next), 28u);
    ASSERT_EQ(QJQMsgGetNextPtrUnsafe(&q, &next), 10u);
    EXPECT_EQ(next, buf + 4);
    EXPECT_EQ(memcmp(next, "0123456789", 10), 0);
    EXPECT_EQ(QJQMsgCommitReadUnsafe(&q, next), 10u);
    EXPECT_EQ(QJQMsgGetNextPtrUnsafe(&q, &next), 0u);
}

TEST_F(RingQueue, ReentrantWritersAndAReaderMoveEveryByteOnce)
{
    uint8_t buf[256];
    QJQ_t q;
    ASSERT_TRUE(QJQCreate(&q, buf, sizeof buf, QJQ_ReentrantWrites | QJQ_ReentrantReads));
    constexpr int kPerWriter = 2000;
    // i moves on only when the byte was taken; a full queue answers 0 and the write is tried
    // again.
    auto writer = [&](uint8_t value) {
        for (int i = 0; i < kPerWriter;) {
            i += QJQWrite(&q, &value, 1) == 1 ? 1 : 0;
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    int sum = 0;
    // Reading has to come before the joins, as the writers could not finish 4000 bytes into a
    // 256-byte queue without it. The expected sum is 2000 * 1 + 2000 * 2 = 6000, which is 3 *
    // kPerWriter.
    for (int got = 0; got < 2 * kPerWriter;) {
        uint8_t byte = 0;
        if (QJQRead(&q, &byte, 1) == 1) {
            sum += byte;
            ++got;
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(sum, 3 * kPerWriter);
    QJQDestroy(&q);
}

} // namespace
} // namespace quenta::test
