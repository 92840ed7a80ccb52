// Tests the iPhone set-up: identification, launch, native session and the iAP lock.

#include "selkra/src/core/CCinemoCarLife.h"

#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/iap/NativeSessions.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/tests/StandInCalls.h"
#include "testsupport/SemaphoreSet.h"
#include "testsupport/WaitFor.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <future>
#include <mutex>
#include <gtest/gtest.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using mediasdk::NativeSessions;

constexpr const char* kUrl = "iap://usb:///dev/bus/usb/001/005";

// The wrapper is given a plain pointer to its owner, so an owner has to be declared before the
// wrapper that uses it and thus be destroyed after it.
class IPhoneOwner : public CarLifeEngineOwner {
public:
    std::string getMntPath() const override { return kUrl; }
    int getMicState() const override { return 0; }
    const CinemoCarLifeCallbacks* engineCallbacks() const override { return &callbacks; }
    void* engineCallbackContext() override { return this; }

    CinemoCarLifeCallbacks callbacks{};
};

// The wrapper of an iPhone connection on the engine stand-in, whose file-system view lists the
// phone's accessory sessions as each case scripts them. The iAP open lock is a semaphore of
// this test process alone.
class CarLifeAppleSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("IAP_SEMAPHORE_KEY", std::to_string(mKey).c_str(), 1);
        mediasdk::StandIn::instance().reset();
        NativeSessions::instance().reset();
        CHeadUnit::get_instance()->init();
        mWrapper = std::make_unique<CCinemoCarLife>(&mOwner);
        ASSERT_EQ(CinemoCreateCarLife(mWrapper->mEngine.put()), CinemoNoError);
    }
    void TearDown() override
    {
        // The wrapper goes first, so that any call its destruction records is wiped by the resets
        // below and cannot show up in the next case.
        mWrapper.reset();
        mediasdk::StandIn::instance().reset();
        NativeSessions::instance().reset();
        ::unsetenv("IAP_SEMAPHORE_KEY");
    }
    // Scripts one slot of the session listing; a second call for the same index replaces the slot.
    // In these cases status 1 is a connected session, 0 one that is not up, and 2 ends the search.
    static void entry(uint32_t index, const std::string& name, int32_t status, const std::string& path = "")
    {
        NativeSessions::instance().setEntry(index, NativeSessions::Entry{name, status, path});
    }
    static const std::string& protocol() { return CCinemoCarLife::accessoryProtocol(); }
    // Opens the set without creating it (flags 0). If the set is missing, semget gives -1 and so
    // does semctl, which no case can mistake for the free value 1.
    int lockValue() const { return semctl(semget(mKey, 1, 0), 0, GETVAL); }

    // Cleared when the case starts and removed when it ends.
    zorv::test::SemaphoreSet mLock{0x5E2};
    // Members are initialised in declaration order, so this must stay below mLock, whose key it
    // copies.
    const int mKey = mLock.key();
    IPhoneOwner mOwner;
    std::unique_ptr<CCinemoCarLife> mWrapper;
};

TEST_F(CarLifeAppleSetUp, IdentifiesOpensLaunchesAndConnectsToTheNativeSession)
{
    // The session is already connected when the listing is first read, so the set-up has nothing
    // to wait for.
    entry(0, protocol(), 1, "/dev/carlife-neap0");
    ASSERT_TRUE(mWrapper->initCinemoCarLife(true, 2));
    const std::vector<std::string> items = argsOf("Metapool.AddItem");
    // The total catches an item added or lost anywhere, while the list below checks only a
    // selection by content.
    ASSERT_EQ(items.size(), 24U);
    // An item reads as name, type, index, size and value. For type 1 the size is the text length
    // without a terminator, so "CarLifeUSBComponent" gives 19; the type 2 items are numbers of 4
    // bytes.
    const std::vector<std::string> some = {
        std::string(CINEMO_METANAME_IAP_IAP2_FIRMWARE_VERSION) + " type=1 index=0 size=4 value=8704",
        std::string(CINEMO_METANAME_IAP_SUPPORTED_LANGUAGES) + " type=1 index=1 size=2 value=en",
        std::string(CINEMO_METANAME_IAP_SEND_MSGS) + " type=2 index=59 size=4 value=59906",
        std::string(CINEMO_METANAME_IAP_TRANSPORT_COMPONENT_NAME) + " type=1 index=480 size=19 value=CarLifeUSBComponent",
        std::string(CINEMO_METANAME_IAP_AVAILABLE_CURRENT) + " type=2 index=0 size=4 value=3000",
        std::string(CINEMO_METANAME_IAP_RECV_MSGS) + " type=2 index=23 size=4 value=44545",
        std::string(CINEMO_METANAME_IAP_EAP_APP_BUNDLE_ID) + " type=1 index=1 size=" +
            std::to_string(protocol().size()) + " value=" + protocol(),
        std::string(CINEMO_METANAME_IAP_EAP_NATIVE_TRANSPORT_ID) + " type=2 index=1 size=4 value=480",
        std::string(CINEMO_METANAME_IAP_BUNDLE_SEED_ID_PREFERENCE) + " type=1 index=0 size=" +
            std::to_string(CCinemoCarLife::bundleId().size()) + " value=" + CCinemoCarLife::bundleId(),
    };
    for (const std::string& item : some) {
        EXPECT_NE(std::find(items.begin(), items.end(), item), items.end()) << item;
    }
    // The whole filtered record is compared, so order counts and an extra call fails. A VFS.Watch
    // would match the "VFS." prefix, so its absence shows that the set-up did not wait. The 2
    // passed to initCinemoCarLife comes back as otg_port=2.
    EXPECT_EQ(callsStartingWith({"IAP.", "VFS.", "CarLife.Connect"}),
              (std::vector<std::string>{
                  std::string("IAP.Open ") + kUrl + " flags=0x27 identification=1 options=?usb_mode=host&otg_port=2",
                  "IAP.RequestAppLaunch " + CCinemoCarLife::bundleId() + " flags=0",
                  "IAP.SetOptions 1,0,1,0,1,1,0,0,0,0,1,1,1,0,90",
                  std::string("VFS.Open ") + kUrl + " flags=0 index=0",
                  "CarLife.Connect /dev/carlife-neap0",
              }));
    EXPECT_EQ(lockValue(), 1) << "the lock is given back after the open";

    // The phone is asked through the iAP link to bring CarLife forward.
    mWrapper->onSendGoToForeground();
    // The set-up made the first launch request; the second comes from onSendGoToForeground.
    EXPECT_EQ(argsOf("IAP.RequestAppLaunch").size(), 2U);
    EXPECT_TRUE(argsOf("CarLife.GoToForeground").empty());
}

TEST_F(CarLifeAppleSetUp, NativeSessionListingCases)
{
    struct Case {
        const char* what;
        std::vector<NativeSessions::Entry> entries;  // at indexes 0, 1, ...
        CinemoError result;
        const char* path;  // the engine's address on success
    };
    const std::string other = "com.example.navigation";
    // Only whether the result is 0 is compared, since initCinemoCarLife answers with a bool; the
    // 13 in the first row therefore counts simply as a failure. A null path means that no connect
    // may happen.
    const Case cases[] = {
        {"status 2 ends at once, before a later match", {{protocol(), 2, "/dev/a"}, {protocol(), 1, "/dev/b"}}, 13,
         nullptr},
        {"other protocols are skipped", {{other, 1, "/dev/other"}, {protocol(), 1, "/dev/carlife"}}, 0, "/dev/carlife"},
        {"the first connected CarLife entry wins", {{protocol(), 0, "/dev/a"}, {protocol(), 1, "/dev/b"},
                                                    {protocol(), 1, "/dev/c"}},
         0, "/dev/b"},
        {"a connected entry without a path is skipped", {{protocol(), 1, ""}, {protocol(), 1, "/dev/d"}}, 0, "/dev/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows run inside one case, so the fixture's reset is not enough: the third row's
        // entry at index 2 would still be listed for the fourth row, which sets only indexes 0 and
        // 1.
        mediasdk::StandIn::instance().reset();
        NativeSessions::instance().reset();
        for (std::size_t index = 0; index < c.entries.size(); ++index) {
            NativeSessions::instance().setEntry(static_cast<uint32_t>(index), c.entries[index]);
        }
        IPhoneOwner owner;
        CCinemoCarLife wrapper(&owner);
        ASSERT_EQ(CinemoCreateCarLife(wrapper.mEngine.put()), CinemoNoError);
        EXPECT_EQ(wrapper.initCinemoCarLife(true, 1), c.result == 0);
        // No row may wait, not even the failing one: status 2 has to end the search without a
        // watch.
        EXPECT_TRUE(argsOf("VFS.Watch").empty());
        EXPECT_EQ(argsOf("CarLife.Connect"),
                  c.path == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.path});
    }
}

TEST_F(CarLifeAppleSetUp, TheWaitEndsAtTheFirstWatchWithoutAChange)
{
    // A phone whose CarLife never opens its session.
    entry(0, protocol(), 0, "/dev/later");
    // Makes the next watch report a time-out, so the case need not sit through a real one.
    NativeSessions::instance().timeOutNextWatch();
    EXPECT_EQ(mWrapper->setupAppleDevice(kUrl, 2), CinemoErrorTimeout);
    // The single element shows that the set-up gave up after one watch and did not start another.
    EXPECT_EQ(argsOf("VFS.Watch"), std::vector<std::string>{"timeout=10000"});

    // A session that comes up while the set-up watches.
    mediasdk::StandIn::instance().reset();
    // The set-up blocks in its watch, so it runs on a thread of its own while this one changes the
    // listing.
    auto setUp = std::async(std::launch::async, [&] { return mWrapper->setupAppleDevice(kUrl, 2); });
    // The record was cleared above, so this can only be the watch of the running set-up. Changing
    // the entry earlier could let the first listing find it, and the watch would go untested.
    ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("VFS.Watch", 1, zorv::test::kEventLimit));
    entry(0, protocol(), 1, "/dev/now");
    EXPECT_EQ(setUp.get(), CinemoNoError);
}

TEST_F(CarLifeAppleSetUp, FailedOpenGivesTheLockBack)
{
    mediasdk::StandIn::instance().failCall("IAP.Open", 5);
    EXPECT_FALSE(mWrapper->initCinemoCarLife(true, 2));
    EXPECT_EQ(lockValue(), 1);
    EXPECT_TRUE(argsOf("IAP.RequestAppLaunch").empty());
    EXPECT_TRUE(argsOf("CarLife.Connect").empty());
    // A code of 0 lifts the scripted failure, so the next open succeeds.
    mediasdk::StandIn::instance().failCall("IAP.Open", 0);
    entry(0, protocol(), 1, "/dev/next");
    EXPECT_TRUE(mWrapper->initCinemoCarLife(true, 2)) << "the next connection does not wait for the lock";
}

TEST_F(CarLifeAppleSetUp, LaterConnectionsSendTheFirstIdentification)
{
    entry(0, protocol(), 1, "/dev/neap");
    ASSERT_EQ(mWrapper->setupAppleDevice(kUrl, 2), CinemoNoError);
    // Copied before the reset below clears the record it is compared with.
    const auto first = argsOf("Metapool.AddItem");
    CHeadUnit::get_instance()->setFriendlyName("Renamed Car");
    mediasdk::StandIn::instance().reset();
    ASSERT_EQ(mWrapper->setupAppleDevice(kUrl, 2), CinemoNoError);
    EXPECT_EQ(argsOf("Metapool.AddItem"), first);
}

// The service's threads are never stopped: they run on while exit() destroys the process's static
// objects. A thread that asks an iPhone to bring CarLife forward at that moment still reads the
// texts the phone is told, so those must outlive every static object.
struct ExitingProcess {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex; the service thread waits on changed until the exit handler sets it.
    bool exiting = false;
    std::thread serviceThread;
    int key = 0;
    IPhoneOwner owner;
    std::unique_ptr<CCinemoCarLife> wrapper;
};
ExitingProcess* gExiting = nullptr;  // never destroyed: the exit handler uses it

// Body of the child process. It exits with 0 when all went well, 3 when the set-up failed and 4
// when the thread's check during exit failed.
[[noreturn]] void launchCarLifeOnAnIPhoneWhileTheProcessExits()
{
    gExiting = new ExitingProcess();
    // Registered before the service makes its texts: it runs after their destruction, if any.
    std::atexit([] {
        {
            std::lock_guard<std::mutex> hold(gExiting->mutex);
            gExiting->exiting = true;
        }
        gExiting->changed.notify_all();
        // Without the join the process could end with code 0 before the thread has made its check.
        gExiting->serviceThread.join();
        zorv::test::SemaphoreSet::removeSetOf(gExiting->key);
    });
    gExiting->key = zorv::test::SemaphoreSet::keyOf(0x5E3);
    // Removes a set that an earlier run may have left under this key, so the lock starts fresh.
    zorv::test::SemaphoreSet::removeSetOf(gExiting->key);
    ::setenv("IAP_SEMAPHORE_KEY", std::to_string(gExiting->key).c_str(), 1);
    NativeSessions::instance().setEntry(0, NativeSessions::Entry{CCinemoCarLife::accessoryProtocol(), 1, "/dev/neap0"});
    gExiting->wrapper = std::make_unique<CCinemoCarLife>(&gExiting->owner);
    if (CinemoCreateCarLife(gExiting->wrapper->mEngine.put()) != CinemoNoError ||
        !gExiting->wrapper->initCinemoCarLife(true, 2)) {
        // _Exit skips the exit handler, which would otherwise join a thread that was never
        // started.
        std::_Exit(3);
    }
    gExiting->serviceThread = std::thread([] {
        std::unique_lock<std::mutex> hold(gExiting->mutex);
        gExiting->changed.wait(hold, [] { return gExiting->exiting; });
        hold.unlock();
        gExiting->wrapper->onSendGoToForeground();
        // One request comes from the set-up and one from this thread. _Exit ends the process with
        // 4 straight from here, while exit() is still running on the main thread.
        if (argsOf("IAP.RequestAppLaunch").size() != 2 || CCinemoCarLife::accessoryProtocol().empty()) {
            std::_Exit(4);
        }
    });
    std::exit(0);
}

TEST(CarLifeAppleExit, TheTextsThePhoneIsToldOutliveTheProcessExit)
{
    // This style starts the test program anew for the child. In a merely forked child, texts
    // already made by earlier cases would predate the exit handler, and the order under test would
    // be lost.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(launchCarLifeOnAnIPhoneWhileTheProcessExits(), ::testing::ExitedWithCode(0), "");
}

} // namespace
