// Tests of CommunicatorFixture: the communicator and its stub on a private system bus.
#include "tarq/communicator/tests/CommunicatorFixture.h"

#include "tarq/communicator/tests/BusClient.h"
#include "tarq/reconnect/medium/QlmCMC_BT.h"
#include "tarq/runtime/event/Events.h"
#include "tarq/runtime/monitor/tests/ProcessThreads.h"
#include "testsupport/LogMatchers.h"
#include "testsupport/WaitFor.h"

namespace tarq::test {

namespace {

std::string describe(QlmEvent* event)
{
    std::string text;
    if (auto* control = dynamic_cast<EventControlMode*>(event)) {
        int mode = 0;
        unsigned technology = 0;
        int item = 0;
        control->getControlMode(mode, technology, item);
        text = std::to_string(mode) + "," + std::to_string(technology) + "," + std::to_string(item);
    } else if (auto* reconnect = dynamic_cast<EventActionToReconnector*>(event)) {
        QlmReconnectInfo info;
        reconnect->getReconnectInfo(info);
        text = std::to_string(info.mAction) + "," + std::to_string(info.mType) + "," + info.mDeviceId + "," +
               std::to_string(info.mTechnology);
    } else if (auto* ready = dynamic_cast<EventCheckClientReadyState*>(event)) {
        text = std::to_string(ready->getClientType());
    } else if (auto* opMode = dynamic_cast<EventOpModeToPolicyManager*>(event)) {
        int mode = -1;
        opMode->getOpMode(mode);
        text = std::to_string(mode);
    } else {
        int action = -1;
        int technology = -1;
        std::string deviceId;
        std::string replace;
        event->getActionFromApp(action, deviceId, technology, replace);
        std::shared_ptr<ClientId> client;
        event->getRequestClient(client);
        if (action != -1) {
            text = std::to_string(action) + "," + deviceId + "," + std::to_string(technology) + "," + replace +
                   "," + (client != nullptr ? client->mSenderId : "");
        }
    }
    return text;
}

} // namespace

PolicyThreadRecorder::PolicyThreadRecorder()
{
    mHandler = new QlmEventHandler([this](QlmEvent* event) {
        std::lock_guard<std::mutex> lock(mMutex);
        mTaken.push_back({event->getMessageGroup(), event->getMessage(), describe(event)});
        return EVT_DONE_OK;
    });
    QlmUtilEvent().setEnvForEventTransfer(THREAD_POLICY_MANAGER, mHandler);
}

PolicyThreadRecorder::~PolicyThreadRecorder()
{
    QlmUtilEvent().clearEnvForEventTransfer(THREAD_POLICY_MANAGER);
}

std::vector<PostedEvent> PolicyThreadRecorder::taken()
{
    mHandler->run();
    std::lock_guard<std::mutex> lock(mMutex);
    return mTaken;
}

std::size_t PolicyThreadRecorder::count(int group, int message)
{
    std::size_t found = 0;
    for (const PostedEvent& event : taken()) {
        found += event.group == group && event.message == message ? 1 : 0;
    }
    return found;
}

CommunicatorFixture::CommunicatorFixture()
{
    // The Bluetooth medium controller's state is process-wide, and cases report its boot: each
    // case starts from Bluetooth not booted up.
    QlmCMC_BT::setStatus(MF_BOOT, FM_OFF);
    mStub = std::make_shared<QlmCommunicatorStubImpl>();
    mCommunicator = new QlmCommunicator(mStub);
    EXPECT_TRUE(mCommunicator->registerDBusService_l());
    mLoop = std::thread([this] { mCommunicator->handleEvent_l(); });
    // Clients call the daemon by its bus name: the connection alone is not yet enough.
    BusClient bus(mBus.address());
    EXPECT_TRUE(zorv::test::waitFor([&] { return bus.nameHasOwner(QlmCommunicator::getBusName()); }));
}

CommunicatorFixture::~CommunicatorFixture()
{
    QlmCommunicator::setPreparedState(false);
    mLoop.join();
    delete mCommunicator;
    EXPECT_TRUE(zorv::test::waitFor([] { return !tarq::test::hasOwnThreadNamed("gMainLoop"); }));
    // The stub this fixture made ends here, with the IPC frame threads a case may have started,
    // while the device lists, the policy recorder, the log capture and the bus they use still exist.
    QlmCommunicator::releaseStub();
    mStub.reset();
    EXPECT_FALSE(tarq::test::hasOwnThreadNamed("qlm_sframe")) << "an IPC frame thread outlives the fixture";
}

std::unique_ptr<InterfaceClient> CommunicatorFixture::registeredClient(unsigned type, const std::string& name)
{
    auto client = std::make_unique<InterfaceClient>(mBus.address());
    EXPECT_TRUE(client->registerMe(type, name)) << name;
    return client;
}

void CommunicatorFixture::post(QlmEvent* event)
{
    ASSERT_TRUE(mUtilEvent.pushAndNotify(THREAD_COMMUNICATOR, std::unique_ptr<QlmEvent>(event), false));
}

void CommunicatorFixture::settle()
{
    // A general message the communicator does not serve: its error line marks the queue's end.
    const unsigned marker = 90 + (mMarkers++ % 10);
    const std::string line = "Unexpected message. message:" + std::to_string(marker);
    const std::size_t before = mCapture.count(line);
    class Marker : public QlmEvent {
    public:
        explicit Marker(int message) : QlmEvent(MSG_GRP_GENERAL, message) {}
    };
    post(new Marker(static_cast<int>(marker)));
    EXPECT_TRUE(zorv::test::eventuallyMatches([&] { return mCapture.count(line); }, ::testing::Gt(before)));
}

} // namespace tarq::test
