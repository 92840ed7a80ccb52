// The fixture of the phone-manager adaptor's tests.
#include "libfarrow/tests/AdaptorFixture.h"

#include "common/IpcPeerId.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/BaseMsg.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmKFrame.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/jorn/Message.h"

#include <atomic>
#include <chrono>

namespace farrow::test {

using namespace qlm;

// Runs a real adaptor inside the test process, with peers in the place of the services around it,
// and gives the cases helpers to feed it and read its output. Input takes two ways: request
// packets sent by mVyn, and internal messages pushed straight onto the "APP" queue. Output is read
// from the peers and from the daemon's queue. settleVyn is the barrier between the two sides: a
// case calls it first, so that takeTarq finds the results of the earlier events complete.
std::vector<int32_t> idsOf(const std::vector<Out>& outs)
{
    std::vector<int32_t> ids;
    for (const Out& out : outs) {
        ids.push_back(out.id);
    }
    return ids;
}

QlmBraxConnection connection(const char* id, uint8_t serviceType, uint8_t type, const char* replaceId)
{
    // Zeroed first, so the fields not set here go out as zero.
    QlmBraxConnection con{};
    copyText(con.mDeviceId, id, sizeof(con.mDeviceId));
    copyText(con.mReplaceDeviceId, replaceId, sizeof(con.mReplaceDeviceId));
    con.mServiceType = serviceType;
    con.mType = type;
    return con;
}

IntenalDevice device(const char* id, const char* btMac)
{
    IntenalDevice d;
    d.deviceId = id;
    d.btMac = btMac;
    d.deviceName = std::string("phone ") + id;
    return d;
}

void AdaptorTest::SetUp()
{
    // The interface and the peers come before the adaptor: its constructor gives up without the
    // interface, and what it sends then has a receiver from the start.
    ASSERT_NE(Mesquite::getInstance()->getKFrame()->getInterface(), nullptr) << "IPC id 12 could not be opened";
    mVyn = std::make_unique<jorn::test::Peer>(IPC_PEER_VYN);
    mBt = std::make_unique<jorn::test::Peer>(IPC_PEER_BT);
    mPeer38 = std::make_unique<jorn::test::Peer>(IPC_PEER_38);
    mAndroidAuto = std::make_unique<jorn::test::Peer>(IPC_PEER_ANDROIDAUTO);
    mCarplay = std::make_unique<jorn::test::Peer>(IPC_PEER_CARPLAY);
    mHicar = std::make_unique<jorn::test::Peer>(IPC_PEER_HICAR);
    ASSERT_TRUE(mVyn->isOpen() && mBt->isOpen() && mPeer38->isOpen());
    mApp = std::make_unique<QlmAppBegin>();
    // A null frame means that the constructor gave up.
    ASSERT_NE(mApp->getFrame(), nullptr);
}

void AdaptorTest::TearDown()
{
    mApp.reset();
    // The daemon's queue is the process's hub's: what the ended adaptor pushed there and the
    // case did not take would be the next case's first messages to the daemon.
    takeTarq();
}

void AdaptorTest::restartAdaptor()
{
    // The old adaptor is destroyed in a step of its own; a plain assignment would build the new
    // one while the old one still reads "APP".
    mApp.reset();
    mApp = std::make_unique<QlmAppBegin>();
}

void AdaptorTest::request(const std::string& bytes)
{
    ASSERT_TRUE(mVyn->send(IPC_PEER_QLM, bytes));
}

void AdaptorTest::pushApp(const void* msg, std::size_t length)
{
    frame::Message* app = Mesquite::getInstance()->getMessage()->get(QlmMessage::INDEX_APP);
    ASSERT_TRUE(app->push(kInternalMsgEventType, static_cast<unsigned int>(length), static_cast<const char*>(msg)));
}

void AdaptorTest::pushDeviceList(E_MSGID id, const std::vector<IntenalDevice>& devices)
{
    auto msg = makeMsg<DeviceListRefMsg>(MSG_ORIGIN_TARQ, id);
    msg.count = static_cast<int32_t>(devices.size());
    // An empty list still carries an array, of one element with count 0. The adaptor releases it,
    // so the test must not.
    msg.devices = new IntenalDevice[devices.empty() ? 1 : devices.size()];
    for (std::size_t i = 0; i < devices.size(); ++i) {
        msg.devices[i] = devices[i];
    }
    pushApp(msg);
}

Out AdaptorTest::next(jorn::test::Peer& peer)
{
    auto packet = peer.next(std::chrono::seconds(10));
    // On a timeout the returned Out keeps id 0, which settleVyn uses to stop.
    if (!packet.has_value()) {
        ADD_FAILURE() << "no packet for peer " << peer.id();
        return {};
    }
    Out out;
    out.bytes = packet->bytes;
    if (out.bytes.size() >= sizeof(int32_t)) {
        std::memcpy(&out.id, out.bytes.data(), sizeof(int32_t));
    }
    return out;
}

std::vector<Out> AdaptorTest::settleVyn()
{
    // The adaptor handles one event at a time, in order; the answer to this request comes
    // after everything it sent for the events before.
    request(packetOf<uint8_t>(E_COLLECT_FACTORY_RESET, 0).substr(0, 4));
    std::vector<Out> outs;
    for (;;) {
        Out out = next(*mVyn);
        // Id 0 means that next has already failed the test; going on would wait another ten
        // seconds for each missing packet.
        if (out.id == 0 || out.id == E_COLLECT_FACTORY_RESET) {
            return outs;
        }
        outs.push_back(out);
    }
}

std::vector<Out> AdaptorTest::takeTarq()
{
    std::vector<Out> outs;
    const std::atomic<bool> stop{false};
    frame::Message::Item item;
    frame::Message* tarq = Mesquite::getInstance()->getMessage()->get(QlmMessage::INDEX_TARQ);
    while (tarq->take(item, stop, std::chrono::steady_clock::now())) {
        Out out;
        out.bytes.assign(item.bytes.data(), item.length);
        uint32_t id = 0;
        // A message too short for a BaseMsg is still returned, with id 0, so that a case sees it.
        if (item.length >= sizeof(BaseMsg)) {
            std::memcpy(&id, item.bytes.data() + offsetof(BaseMsg, msgId), sizeof(id));
        }
        out.id = static_cast<int32_t>(id);
        outs.push_back(out);
    }
    return outs;
}

void AdaptorTest::expectNothingMoreToBt()
{
    // The emergency call makes the adaptor send packet 2017 to the Bluetooth service. Anything
    // sent there earlier would be read first and fail the comparison.
    QlmBraxCall noCall{};
    request(E_EMERGENCY_CALL, noCall);
    EXPECT_EQ(next(*mBt).id, 2017) << "the Bluetooth service got something else first";
    // Clears away what the barrier request itself caused, so that later checks of the case do not
    // meet it.
    settleVyn();
    takeTarq();
}

} // namespace farrow::test
