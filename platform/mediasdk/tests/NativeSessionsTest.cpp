/*
 * Scripts a listing of entries with text commands given to executeControlCommand, then reads it
 * back through the VFS and IAP interfaces as a client would. Commands and interfaces meet in the
 * one StandIn instance, which also records the calls made to it. The fixture resets that instance
 * around each test, and its two helpers turn metadata queries into plain values that can be
 * compared.
 */
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/control/ControlSocket.h"
#include "platform/mediasdk/iap/CinemoIAP.h"
#include "platform/mediasdk/iap/NativeSessions.h"

#include <future>
#include <gtest/gtest.h>
#include <string>

namespace {

using mediasdk::executeControlCommand;

class NativeSessionListing : public ::testing::Test {
protected:
    // The state lives in a single instance, so entries left by one test would show in the next. A
    // failed assertion here also keeps the test body from running.
    void SetUp() override { ASSERT_EQ(executeControlCommand("reset"), "ok"); }
    void TearDown() override { executeControlCommand("reset"); }

    static int32_t integer(ICinemoVFSItem& root, const char* name, int32_t index)
    {
        // A value none of the tests expect, so a query that leaves it untouched cannot pass for a
        // real answer.
        int32_t value = -100;
        EXPECT_EQ(root.GetMetaInteger(name, index, 0, &value), CinemoNoError) << name;
        return value;
    }
    static std::string text(ICinemoVFSItem& root, const char* name, int32_t index)
    {
        CinemoAutoPtr<ICinemoString> value;
        if (root.GetMetaValue(name, index, 0, 0, value.put()) != CinemoNoError || !value) {
            return "<none>";
        }
        return value->Text();
    }
};

TEST_F(NativeSessionListing, ScriptedEntriesAreListedByTheRoot)
{
    EXPECT_EQ(executeControlCommand("neap first 3"), "ok");
    EXPECT_EQ(executeControlCommand("neap entry 3 com.example.a 1 /dev/a"), "ok");
    EXPECT_EQ(executeControlCommand("neap entry 4 com.example.b 2"), "ok");
    // rfind with position 0 matches only at the start, so a result of 0 means the answer begins
    // with "error usage".
    EXPECT_EQ(executeControlCommand("neap entry x y 1").rfind("error usage", 0), 0U);
    EXPECT_EQ(executeControlCommand("neap").rfind("error usage", 0), 0U);

    CinemoAutoPtr<ICinemoVFS> vfs;
    ASSERT_EQ(CinemoCreateVFS(vfs.put()), CinemoNoError);
    uint32_t index = 0;
    CinemoAutoPtr<ICinemoVFSItem> root;
    ASSERT_EQ(vfs->Open("iap://usb:///dev/bus/usb/001/005", 0, &index, root.put()), CinemoNoError);
    // Asked about itself, the root gives the scripted first index, 3, and the number of entries,
    // 2. The entries are then addressed by their scripted numbers, 3 and 4, not from zero.
    EXPECT_EQ(integer(*root.get(), CINEMO_METANAME_VFS_INDEX, kCinemoVFSItemSelf), 3);
    EXPECT_EQ(integer(*root.get(), CINEMO_METANAME_VFS_COUNT, kCinemoVFSItemSelf), 2);
    EXPECT_EQ(text(*root.get(), CINEMO_METANAME_VFS_NAME, 3), "com.example.a");
    EXPECT_EQ(integer(*root.get(), CINEMO_METANAME_VFS_IAP2_NATIVE_EAP_SESSION_STATUS, 4), 2);
    EXPECT_EQ(text(*root.get(), CINEMO_METANAME_VFS_PATH, 3), "/dev/a");
    EXPECT_EQ(text(*root.get(), CINEMO_METANAME_VFS_PATH, 4), "<none>") << "no path scripted";
    EXPECT_EQ(text(*root.get(), CINEMO_METANAME_VFS_NAME, 5), "<none>") << "no such entry";

    // A scripted time-out answers the next watch at once; a change answers it with a new root.
    ASSERT_EQ(executeControlCommand("neap timeout"), "ok");
    CinemoAutoPtr<ICinemoVFSItem> next;
    EXPECT_EQ(vfs->Watch(next.put(), 60000), CinemoErrorTimeout);
    // The other thread writes through next, so next is not touched until get() has returned.
    auto watched = std::async(std::launch::async, [&] { return vfs->Watch(next.put(), 60000); });
    // The time-out above was the first Watch call. Waiting for the second makes sure the other
    // thread's call is recorded before the entry is removed.
    ASSERT_TRUE(mediasdk::StandIn::instance().waitForCalls("VFS.Watch", 2, std::chrono::seconds(10)));
    ASSERT_EQ(executeControlCommand("neap remove 4"), "ok");
    EXPECT_EQ(watched.get(), CinemoNoError);
    ASSERT_TRUE(next);
    EXPECT_EQ(integer(*next.get(), CINEMO_METANAME_VFS_COUNT, kCinemoVFSItemSelf), 1);
    EXPECT_EQ(integer(*root.get(), CINEMO_METANAME_VFS_COUNT, kCinemoVFSItemSelf), 2) << "a root keeps its listing";
}

TEST_F(NativeSessionListing, UsbOpenNeedsNoTransportAndRecordsItsOptions)
{
    CinemoAutoPtr<ICinemoIAP> iap;
    ASSERT_EQ(CinemoCreateIAP(iap.put()), CinemoNoError);
    CinemoIAPOpenParams params{};
    params.options = "?usb_mode=host&otg_port=2";
    ICinemoObject* out = nullptr;
    EXPECT_EQ(iap->Open("iap://usb:///dev/bus/usb/001/005", 39, &params, &out), CinemoNoError);
    EXPECT_EQ(iap->RequestAppLaunch("com.example.app", 0), CinemoNoError);
    CinemoIAPOptions options{};
    // The switches are recorded in index order with the value last, so switch 1 appears as the
    // second number and 7 at the end.
    options.switches[1] = 1;
    options.value = 7;
    EXPECT_EQ(iap->SetOptions(options), CinemoNoError);
    std::vector<std::string> calls;
    for (const mediasdk::Call& call : mediasdk::StandIn::instance().calls()) {
        if (call.name.rfind("IAP.", 0) == 0) {
            calls.push_back(call.name + " " + call.args);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "IAP.Open iap://usb:///dev/bus/usb/001/005 flags=0x27 identification=0 "
                         "options=?usb_mode=host&otg_port=2",
                         "IAP.RequestAppLaunch com.example.app flags=0",
                         "IAP.SetOptions 0,1,0,0,0,0,0,0,0,0,0,0,0,0,7",
                     }));
}

} // namespace
