// Checks the port state machine through attach, switches, resets and time-outs.
#include "qorvant/vorsk/tests/PortFixture.h"

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qlm::usb::test {
namespace {

using State = UPortState::E_CON_STATE;

std::vector<int> capabilities(const UsbDetectMsg& detect)
{
    return {detect.aaCapability, detect.mlCapability, detect.cpCapability, detect.clCapability, detect.hcCapability};
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class PortStateTest : public PortFixture {};

// Its cases need a process of their own: a port's states run on the service's process-wide
// singletons (the device accessor and its scripted backend, the item list, the mount), its clock and
// the hub's port count (`UPort::m_hub_max_port`), which the fixture sets and a case's ports keep.
ZORV_ISOLATED_CASES("PortStateTest.*");

TEST_F(PortStateTest, AttachDecisionFollowsWhatThePhoneCanDo)
{
    bool carplay = false;
    struct Case {
        const char* what;
        std::uint16_t vid;
        std::uint16_t pid;
        bool apple;
        bool carplay;
        State state;
        std::vector<int> capa;  // AA, ML, CP, CL, HC
        bool carLifeTold;
    };
    const Case cases[] = {
        {"Android phone in accessory mode", kGoogle, kAccessoryAdb, false, false, UPortState::STATE_ACL,
         {2, 1, 2, 3, 2}, true},
        {"Android phone that speaks the accessory protocol", kGoogle, kPixel, false, false, UPortState::STATE_ATTACH,
         {2, 1, 2, 1, 2}, false},
        {"HiCar phone of Huawei", kHuawei, kHuaweiPhone, false, false, UPortState::STATE_HC_SUPPORT,
         {2, 1, 2, 0, 1}, false},
        {"HiCar phone of Honor", 0x339B, 0x107E, false, false, UPortState::STATE_HC_SUPPORT, {2, 1, 2, 0, 1}, false},
        {"iPhone with CarPlay", kApple, kIphone, true, true, UPortState::STATE_CP_SUPPORT, {2, 2, 1, 1, 2}, false},
        {"iPhone without CarPlay", kApple, kIphone, true, false, UPortState::STATE_ATTACH, {2, 2, 2, 1, 2}, false},
    };
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scriptedIphone(1, &carplay);
    writeSys(kHost + "/usb1/1-1/1-1.1/busnum", "1\n");
    writeSys(kHost + "/usb1/1-1/1-1.1/devnum", "5\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carplay = c.carplay;
        const std::size_t carLifeBefore = mOutput->sentTo(IPC_PEER_CARLIFE).size();
        const std::string phone =
            c.apple ? attachApple("1", "SERIAL") : attachAndroid("1", c.vid, c.pid, "SERIAL");
        EXPECT_EQ(state(1), c.state);
        const auto detected = detects(takeTarq());
        ASSERT_EQ(detected.size(), 1u);
        EXPECT_EQ(detected[0].header.msgId, MSGID_USB_DETECT_ADD);
        EXPECT_EQ(detected[0].port, 1);
        EXPECT_EQ(detected[0].vendorId, c.vid);
        EXPECT_EQ(capabilities(detected[0]), c.capa);
        const auto carLife = mOutput->sentTo(IPC_PEER_CARLIFE);
        ASSERT_EQ(carLife.size() - carLifeBefore, c.carLifeTold ? 1u : 0u);
        if (c.carLifeTold) {
            const auto info = recordFrom<UCarLifeUsbInfo>(carLife.back());
            EXPECT_EQ(info.msgId, kCarLifeUsbInfoMsgId);
            EXPECT_EQ(info.busNumber, 1);
            EXPECT_EQ(info.deviceNumber, 5);
            EXPECT_EQ(info.port, 1);
        }

        detach(phone, c.apple ? 2 : 1);
        EXPECT_EQ(state(1), UPortState::STATE_DETACH);
        EXPECT_EQ(ids(takeTarq()), std::vector<std::uint32_t>{MSGID_USB_DETECT_REMOVE});
    }
}

TEST_F(PortStateTest, AndroidAutoSwitchSendsTheAccessoryIdentityAndAnswersWhenThePhoneReturns)
{
    ScriptedDevice& pixel = scripted(kGoogle, kPixel, 1);
    pixel.answer = aoaPhone;
    ScriptedDevice& accessory = scripted(kGoogle, kAccessoryAdb, 1);
    const std::string phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    takeTarq();
    // The media service hears of an Android phone.
    const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
    ASSERT_EQ(media.size(), 1u);
    EXPECT_EQ(recordFrom<st_usb_pkt>(media[0]).cmd, E_CMD_ATTACHED);
    pixel.transfers.clear();

    ask(MSGID_USB_CHMODE_AA, phone, kGoogle, kPixel, "PIXEL1", "dev-7");
    EXPECT_TRUE(takeTarq().empty());  // answered once the phone is back
    EXPECT_EQ(state(1), UPortState::STATE_AA_CHANGING);
    const std::vector<std::string> strings = {"Android",         "Android Open Automotive Protocol",
                                              "Android Open Automotive Protocol", "1.0",
                                              UDevAccessor::kAccessoryURI, "0123456789ABCDEF"};
    ASSERT_EQ(pixel.transfers.size(), 8u);
    EXPECT_EQ(pixel.transfers[0].requestType, 0xC0);
    EXPECT_EQ(pixel.transfers[0].request, 51);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const Transfer& sent = pixel.transfers[i + 1];
        EXPECT_EQ(sent.requestType, 0x40);
        EXPECT_EQ(sent.request, 52);
        EXPECT_EQ(sent.index, i);
        EXPECT_EQ(sent.data, strings[i] + std::string(1, '\0'));
    }
    EXPECT_EQ(pixel.transfers[7].request, 53);
    EXPECT_EQ(readFile(UPaths::DataDir() + "qlm.accessory_serial"), "0123456789ABCDEF");

    // The phone re-enumerates as an accessory with the same serial.
    detach(phone);
    EXPECT_TRUE(takeTarq().empty());
    const std::string again = addDevice("1", kGoogle, kAccessoryAdb, 2, "Pixel", "PIXEL1");
    addInterface(again, kGoogle, kAccessoryAdb, 0, "ff", 2, "Android Accessory Interface");
    addInterface(again, kGoogle, kAccessoryAdb, 1, "ff", 2, "ADB Interface");
    pump();
    const auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_AA);
    EXPECT_EQ(answered[0].header.origin, MSG_ORIGIN_USB);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
    EXPECT_EQ(answered[0].port, 1);
    EXPECT_EQ(answered[0].devType, E_DEV_TYPE_ANDROID);
    EXPECT_EQ(answered[0].vendorId, kGoogle);
    EXPECT_EQ(answered[0].productId, kAccessoryAdb);
    EXPECT_STREQ(answered[0].serial, "PIXEL1");
    EXPECT_EQ(answered[0].devPath, phone);
    EXPECT_STREQ(answered[0].deviceId, "dev-7");
    EXPECT_EQ(state(1), UPortState::STATE_AA);
    EXPECT_EQ(USingleton<UListItem>::GetInstance()->Size(), 0u);  // no time-out left behind

    // The daemon ends the mode: the accessory is taken off the bus and its port reset.
    ask(MSGID_USB_CHMODE_RESET, again, kGoogle, kAccessoryAdb, "PIXEL1", "dev-7");
    const auto reset = results(takeTarq());
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0].header.msgId, MSGID_USB_CHMODE_RESULT_RESET);
    EXPECT_EQ(reset[0].result, E_RESULT_SUCCESS);
    EXPECT_EQ(readSys(again + "/remove"), "1\n");
    EXPECT_EQ(accessory.resets, 1);
    EXPECT_EQ(state(1), UPortState::STATE_AA_RESETTING);

    // Back as a plain phone: announced again.
    detach(again, 2);
    attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    const auto back = detects(takeTarq());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].header.msgId, MSGID_USB_DETECT_ADD);
    EXPECT_EQ(back[0].productId, kPixel);
    EXPECT_EQ(state(1), UPortState::STATE_ATTACH);
}

TEST_F(PortStateTest, RequestIsTakenOnlyWhereThePortAllowsIt)
{
    enum Phone { Pixel, Huawei, Iphone };
    struct Case {
        const char* what;
        Phone phone;
        E_MSGID request;
        std::vector<E_RESULT> answers;  // at once
        State state;
    };
    const Case cases[] = {
        {"HiCar on a phone of no HiCar vendor", Pixel, MSGID_USB_CHMODE_HC, {E_RESULT_FAIL}, UPortState::STATE_ATTACH},
        {"CarPlay on an Android phone", Pixel, MSGID_USB_CHMODE_CP, {E_RESULT_FAIL}, UPortState::STATE_ATTACH},
        {"CarLife on a HiCar phone", Huawei, MSGID_USB_CHMODE_ACL, {}, UPortState::STATE_ACL_CHANGING},
        {"Android Auto on a HiCar phone", Huawei, MSGID_USB_CHMODE_AA, {E_RESULT_FAIL}, UPortState::STATE_HC_SUPPORT},
        {"CarLife iOS on a CarPlay phone", Iphone, MSGID_USB_CHMODE_ICL, {E_RESULT_SUCCESS},
         UPortState::STATE_ICL_CHANGING},
        {"MirrorLink on an iPhone", Iphone, MSGID_USB_CHMODE_ML, {E_RESULT_FAIL}, UPortState::STATE_CP_SUPPORT},
        {"reset without a mode", Pixel, MSGID_USB_CHMODE_RESET, {E_RESULT_FAIL}, UPortState::STATE_ATTACH},
    };
    const bool carplay = true;
    scriptedIphone(1, &carplay);
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kHuawei, kHuaweiPhone, 1).answer = aoaPhone;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mList.DeleteAllPortStates();
        const std::uint16_t vid = c.phone == Pixel ? kGoogle : c.phone == Huawei ? kHuawei : kApple;
        const std::uint16_t pid = c.phone == Pixel ? kPixel : c.phone == Huawei ? kHuaweiPhone : kIphone;
        const std::string phone = c.phone == Iphone ? attachApple("1", "P1") : attachAndroid("1", vid, pid, "P1");
        takeTarq();

        ask(c.request, phone, vid, pid, "P1", "dev");
        std::vector<E_RESULT> answers;
        for (const UMsgChMode& result : results(takeTarq())) {
            EXPECT_EQ(result.header.msgId, c.request + 70u);
            answers.push_back(static_cast<E_RESULT>(result.result));
        }
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(state(1), c.state);

        detach(phone, c.phone == Iphone ? 2 : 1);
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        takeTarq();
    }
}

TEST_F(PortStateTest, PhoneThatRefusesTheAccessoryStartIsResetAndAskedAgain)
{
    ScriptedDevice& pixel = scripted(kGoogle, kPixel, 1);
    bool refuse = true;
    pixel.answer = [&refuse](const Transfer& transfer, unsigned char* in, std::uint16_t length) {
        return transfer.request == 53 && refuse ? -1 : aoaPhone(transfer, in, length);
    };
    const std::string phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    takeTarq();
    ask(MSGID_USB_CHMODE_AA, phone, kGoogle, kPixel, "PIXEL1", "dev-9");
    EXPECT_TRUE(takeTarq().empty());
    EXPECT_EQ(state(1), UPortState::STATE_AA_ENUMERATING);
    EXPECT_EQ(pixel.resets, 1);
    EXPECT_EQ(readSys(phone + "/remove"), "1\n");
    const auto items = USingleton<UListItem>::GetInstance();
    EXPECT_TRUE(items->FindItem(ITEM_MODE_TIMEOUT, 1, false));
    EXPECT_FALSE(items->FindItem(ITEM_ENUM_TIMEOUT, 1, false));

    // Back after the reset, the phone takes the start this time and returns as an accessory.
    detach(phone);
    refuse = false;
    attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    EXPECT_EQ(state(1), UPortState::STATE_AA_CHANGING);
    detach(phone);
    attachAndroid("1", kGoogle, kAccessoryAdb, "PIXEL1");
    const auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
    EXPECT_STREQ(answered[0].deviceId, "dev-9");
    EXPECT_EQ(state(1), UPortState::STATE_AA);
}

TEST_F(PortStateTest, CarLifeSwitchTellsTheCarLifeServiceWhichDeviceThePhoneIs)
{
    ScriptedDevice& pixel = scripted(kGoogle, kPixel, 2);
    pixel.answer = aoaPhone;
    const std::string phone = attachAndroid("2", kGoogle, kPixel, "CL2");
    takeTarq();
    pixel.transfers.clear();

    ask(MSGID_USB_CHMODE_ACL, phone, kGoogle, kPixel, "CL2", "dev-3");
    EXPECT_EQ(state(2), UPortState::STATE_ACL_CHANGING);
    const std::vector<std::string> strings = {"Baidu", "CarLife", "Baidu CarLife", "1.0.0",
                                              "https://carlife.baidu.com/", "0720SerialNo.000"};
    ASSERT_EQ(pixel.transfers.size(), 8u);
    EXPECT_EQ(pixel.transfers[0].request, 51);
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(pixel.transfers[i + 1].data, strings[i] + std::string(1, '\0'));
    }
    EXPECT_EQ(pixel.transfers[7].request, 53);
    EXPECT_TRUE(mOutput->sentTo(IPC_PEER_CARLIFE).empty());

    detach(phone);
    writeSys(kHost + "/usb1/1-1/1-1.2/busnum", "1\n");
    writeSys(kHost + "/usb1/1-1/1-1.2/devnum", "9\n");
    attachAndroid("2", kGoogle, kAccessory, "CL2");
    const auto carLife = mOutput->sentTo(IPC_PEER_CARLIFE);
    ASSERT_EQ(carLife.size(), 1u);
    EXPECT_EQ(carLife[0], std::string("\x27\x0C\x00\x00\x01\x09\x02", 7));  // 3111, bus 1, device 9, port 2
    const auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_ACL);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
    EXPECT_EQ(answered[0].productId, kAccessory);
    EXPECT_STREQ(answered[0].deviceId, "dev-3");
    EXPECT_EQ(state(2), UPortState::STATE_ACL);
}

TEST_F(PortStateTest, CarPlayIsGrantedOnlyOnceSupportIsConfirmedAndEndsWithTheLink)
{
    bool carplay = false;
    ScriptedDevice& iphone = scriptedIphone(1, &carplay);
    const std::string phone = attachApple("1", "IPHONE1");
    ASSERT_EQ(detects(takeTarq()).size(), 1u);
    EXPECT_EQ(state(1), UPortState::STATE_ATTACH);

    // Not confirmed yet: refused.
    ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "dev-1");
    auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_CP);
    EXPECT_EQ(answered[0].result, E_RESULT_FAIL);

    // Its HID interface comes up, the phone still says no; the retry later finds CarPlay.
    send("add", phone + "/1-1.1:1.2/0003:05AC:12A8.0001", {{"SUBSYSTEM", "hid"}});
    pump();
    EXPECT_TRUE(takeTarq().empty());
    EXPECT_TRUE(USingleton<UListItem>::GetInstance()->FindItem(ITEM_CARPLAY_CAPA, 1, false));
    carplay = true;
    ASSERT_TRUE(fire(MSGID_USB_CARPLAY_CAPA));
    const auto confirmed = detects(takeTarq());
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].header.msgId, MSGID_USB_DETECT_ADD);
    EXPECT_EQ(confirmed[0].cpCapability, 1);
    EXPECT_EQ(state(1), UPortState::STATE_CP_SUPPORT);
    EXPECT_FALSE(USingleton<UListItem>::GetInstance()->FindItem(ITEM_CARPLAY_CAPA, 1, false));

    ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "dev-1");
    answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
    EXPECT_STREQ(answered[0].deviceId, "dev-1");
    EXPECT_EQ(state(1), UPortState::STATE_CP_CHANGING1);

    // Role switch: the head unit's gadget side brings its serial port, the phone leaves the
    // host side of the port.
    send("add", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    pump();
    EXPECT_EQ(state(1), UPortState::STATE_CP_CHANGING2);
    detach(phone, 2);
    EXPECT_EQ(state(1), UPortState::STATE_CP);
    EXPECT_TRUE(takeTarq().empty());  // the daemon keeps the phone

    // The engineering menu may switch the hub only now.
    mList.ProcessHubMode(1, HUB_MODE_DEVICE);
    EXPECT_EQ(readSys(kHost + "/zq_hub_control"), "2\n");

    // The link ends: the phone is gone for the daemon and the port is reset.
    send("change", "/devices/virtual/tty/ttyGS0", {{"SUBSYSTEM", "tty"}});
    pump();
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_EQ(gone[0].port, 1);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    EXPECT_EQ(iphone.resets, 1);
}

TEST_F(PortStateTest, CarPlayWithoutSerialPortEndsWhenThePortIsFoundEmpty)
{
    const bool carplay = true;
    scriptedIphone(2, &carplay);
    const std::string phone = attachApple("2", "IPHONE2");
    ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE2", "dev-2");
    ASSERT_EQ(state(2), UPortState::STATE_CP_CHANGING1);
    takeTarq();

    detach(phone, 2);
    setPortConnected(false);
    ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_EQ(state(2), UPortState::STATE_DETACH);
}

TEST_F(PortStateTest, HeldBackCarPlayRequestIsAlwaysAnswered)
{
    enum Outcome { SamePhoneBack, NeverBack, OtherPhoneBack };
    struct Case {
        const char* what;
        bool carplay;  // the phone's support before the reset
        Outcome outcome;
        E_RESULT answer;
        State state;
    };
    const Case cases[] = {
        {"same phone back with CarPlay", true, SamePhoneBack, E_RESULT_SUCCESS, UPortState::STATE_CP_CHANGING1},
        {"same phone back without CarPlay", false, SamePhoneBack, E_RESULT_FAIL, UPortState::STATE_ATTACH},
        {"phone not back in time", true, NeverBack, E_RESULT_FAIL, UPortState::STATE_IAP_RESETTING},
        {"another phone back", true, OtherPhoneBack, E_RESULT_FAIL, UPortState::STATE_CP_SUPPORT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mList.DeleteAllPortStates();
        const bool carplay = c.carplay;
        scriptedIphone(1, &carplay);
        const std::string phone = attachApple("1", "IPHONE1");
        takeTarq();

        // The media service asks for an iAP reset; the port is reset through the USB driver.
        writeSys("/bus/usb/drivers/usb/unbind", "");
        writeSys("/bus/usb/drivers/usb/bind", "");
        UMsgChMode iap = request(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "");
        iap.port = 1;
        mList.ProcessIapResetMode(&iap);
        EXPECT_EQ(readSys("/bus/usb/drivers/usb/bind"), "1-1.1\n");
        const auto media = mOutput->sentTo(IPC_PEER_MEDIA);
        ASSERT_FALSE(media.empty());
        const auto iapResult = recordFrom<UIapResetResult>(media.back());
        EXPECT_EQ(iapResult.cmd, E_CMD_RESET_MODE);
        EXPECT_EQ(iapResult.result, E_RESULT_SUCCESS);
        EXPECT_EQ(state(1), UPortState::STATE_IAP_RESETTING);

        // Two CarPlay requests meanwhile: the first is superseded and refused at once.
        ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "first");
        EXPECT_TRUE(takeTarq().empty());
        ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "second");
        auto answered = results(takeTarq());
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_STREQ(answered[0].deviceId, "first");
        EXPECT_EQ(answered[0].result, E_RESULT_FAIL);

        detach(phone, 2);
        switch (c.outcome) {
        case SamePhoneBack:
            attachApple("1", "IPHONE1");
            break;
        case NeverBack:
            ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
            break;
        case OtherPhoneBack:
            attachApple("1", "IPHONE9");
            break;
        }
        const auto after = takeTarq();
        answered = results(after);
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_CP);
        EXPECT_STREQ(answered[0].deviceId, "second");
        EXPECT_EQ(answered[0].result, c.answer);
        EXPECT_EQ(state(1), c.state);
        if (c.outcome == OtherPhoneBack) {
            // The old phone is gone, the new one announced.
            const auto changed = detects(after);
            ASSERT_EQ(changed.size(), 2u);
            EXPECT_EQ(changed[0].header.msgId, MSGID_USB_DETECT_REMOVE);
            EXPECT_STREQ(changed[0].serial, "IPHONE1");
            EXPECT_EQ(changed[1].header.msgId, MSGID_USB_DETECT_ADD);
            EXPECT_STREQ(changed[1].serial, "IPHONE9");
        } else {
            EXPECT_TRUE(detects(after).empty());  // the daemon still knows the phone
        }
        const std::string remaining = c.outcome == NeverBack ? "" : kHost + "/usb1/1-1/1-1.1";
        if (!remaining.empty()) {
            detach(remaining, 2);
        }
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        takeTarq();
    }
}

TEST_F(PortStateTest, FailedAccessorySwitchIsRetriedAtMostFiveResetsThenRefused)
{
    ScriptedDevice& pixel = scripted(kGoogle, kPixel, 1);
    pixel.answer = aoaPhone;
    const std::string phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    ask(MSGID_USB_CHMODE_AA, phone, kGoogle, kPixel, "PIXEL1", "dev-5");
    takeTarq();

    // The phone leaves for its switch and does not come back within the enumeration time.
    detach(phone);
    ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
    EXPECT_EQ(state(1), UPortState::STATE_AA_ENUMERATING);
    EXPECT_EQ(pixel.resets, 1);
    EXPECT_EQ(readSys(phone + "/remove"), "1\n");

    // Each further time-out resets once more, until the fifth reset; then the switch fails.
    UMsgTimeout timeout = makeMsg<UMsgTimeout>(MSG_ORIGIN_UMONITOR, MSGID_USB_ENUM_TIMEOUT);
    timeout.port = 1;
    for (int resets = 2; resets <= 5; ++resets) {
        mList.ProcessTimeout(&timeout);
        EXPECT_EQ(pixel.resets, resets);
        EXPECT_TRUE(takeTarq().empty());
    }
    mList.ProcessTimeout(&timeout);
    EXPECT_EQ(pixel.resets, 5);
    const auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_AA);
    EXPECT_EQ(answered[0].result, E_RESULT_FAIL);
    EXPECT_STREQ(answered[0].deviceId, "dev-5");
    EXPECT_EQ(state(1), UPortState::STATE_ATTACH);
    EXPECT_FALSE(USingleton<UListItem>::GetInstance()->FindItem(ITEM_MODE_TIMEOUT, 1, false));

    mList.ProcessTimeout(&timeout);
    EXPECT_EQ(pixel.resets, 5);
    EXPECT_TRUE(takeTarq().empty());
}

TEST_F(PortStateTest, ResetThatDoesNotTakeIsRepeatedAtMostSevenTimes)
{
    ScriptedDevice& accessory = scripted(kGoogle, kAccessoryAdb, 1);
    std::string phone = attachAndroid("1", kGoogle, kAccessoryAdb, "ACC1");
    ASSERT_EQ(state(1), UPortState::STATE_ACL);
    takeTarq();

    // The daemon ends CarLife: the accessory's port is reset.
    ask(MSGID_USB_CHMODE_RESET, phone, kGoogle, kAccessoryAdb, "ACC1", "dev-r");
    ASSERT_EQ(accessory.resets, 1);
    ASSERT_EQ(results(takeTarq()).size(), 1u);
    EXPECT_EQ(state(1), UPortState::STATE_ACL_RESETTING);

    // The phone keeps coming back as an accessory: reset again, seven times at most.
    for (int back = 1; back <= 8; ++back) {
        SCOPED_TRACE(back);
        detach(phone);
        phone = attachAndroid("1", kGoogle, kAccessoryAdb, "ACC1");
        EXPECT_EQ(accessory.resets, std::min(back, 7) + 1);
        EXPECT_EQ(ids(takeTarq()), back <= 7 ? std::vector<std::uint32_t>{}
                                             : std::vector<std::uint32_t>{MSGID_USB_DETECT_ADD});
    }
    EXPECT_EQ(state(1), UPortState::STATE_ATTACH);

    // Settled again: a reset request has nothing to reset, and is out of turn.
    plumex::LogCapture log;
    ask(MSGID_USB_CHMODE_RESET, phone, kGoogle, kAccessoryAdb, "ACC1", "dev-r");
    const auto refused = results(takeTarq());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].result, E_RESULT_FAIL);
    EXPECT_EQ(accessory.resets, 8);
    EXPECT_EQ(log.levelOf("port1 STATE_ATTACH, so can't reset"), plumex::kTraceWarning);
}

TEST_F(PortStateTest, AResetAskedForAPhoneWhoseRemovalIsOnItsWayReportsItGoneFirst)
{
    ScriptedDevice& accessory = scripted(kGoogle, kAccessoryAdb, 1);
    const std::string phone = attachAndroid("1", kGoogle, kAccessoryAdb, "ACC1");
    ASSERT_EQ(state(1), UPortState::STATE_ACL);
    takeTarq();
    // Unplugged: the hub's port is empty, the removal's uevent not yet taken.
    setPortConnected(false);

    plumex::LogCapture log;
    ask(MSGID_USB_CHMODE_RESET, phone, kGoogle, kAccessoryAdb, "ACC1", "dev-r");

    const auto pushed = takeTarq();
    EXPECT_EQ(ids(pushed), (std::vector<std::uint32_t>{MSGID_USB_DETECT_REMOVE, MSGID_USB_CHMODE_RESULT_RESET}))
        << "the removal before the refusal";
    const auto refused = results(pushed);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].result, E_RESULT_FAIL);
    EXPECT_EQ(accessory.resets, 0);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    for (const plumex::LogLine& line : log.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
    // The removal's uevent then changes nothing.
    detach(phone);
    EXPECT_TRUE(takeTarq().empty());
}

TEST_F(PortStateTest, AResetAskedForAPhoneJustUnpluggedIsRefusedWithoutAWarning)
{
    ScriptedDevice& accessory = scripted(kGoogle, kAccessoryAdb, 1);
    const std::string phone = attachAndroid("1", kGoogle, kAccessoryAdb, "ACC1");
    ASSERT_EQ(state(1), UPortState::STATE_ACL);
    // The phone's session ended and it was unplugged before the daemon, told of the end first,
    // asked for the port's reset.
    detach(phone);
    ASSERT_EQ(state(1), UPortState::STATE_DETACH);
    takeTarq();

    plumex::LogCapture log;
    ask(MSGID_USB_CHMODE_RESET, phone, kGoogle, kAccessoryAdb, "ACC1", "dev-r");

    const auto refused = results(takeTarq());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].header.msgId, MSGID_USB_CHMODE_RESULT_RESET);
    EXPECT_EQ(refused[0].result, E_RESULT_FAIL) << "the daemon is answered";
    EXPECT_STREQ(refused[0].serial, "ACC1") << "with the phone the daemon asked for";
    EXPECT_EQ(accessory.resets, 0);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    EXPECT_EQ(log.levelOf("port1 STATE_DETACH, so can't reset"), plumex::kTraceInfo);
    for (const plumex::LogLine& line : log.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

TEST_F(PortStateTest, SwitchThatNeverEndsIsAnsweredByTheModeTimeout)
{
    struct Case {
        const char* what;
        bool connected;
        std::vector<std::uint32_t> toDaemon;
        State state;
    };
    const Case cases[] = {
        {"port still holds a device", true, {MSGID_USB_CHMODE_RESULT_ML}, UPortState::STATE_ATTACH},
        {"port empty", false, {MSGID_USB_CHMODE_RESULT_ML, MSGID_USB_DETECT_REMOVE}, UPortState::STATE_DETACH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mList.DeleteAllPortStates();
        setPortConnected(true);
        scripted(kGoogle, kPixel, 1).answer = aoaPhone;
        const std::string phone = attachAndroid("1", kGoogle, kPixel, "ML1");
        ask(MSGID_USB_CHMODE_ML, phone, kGoogle, kPixel, "ML1", "dev-m");
        ASSERT_EQ(state(1), UPortState::STATE_ML_CHANGING);
        takeTarq();

        // The phone ignores the switch: reset after the enumeration time, then given up.
        ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
        ASSERT_EQ(state(1), UPortState::STATE_ML_ENUMERATING);
        EXPECT_TRUE(takeTarq().empty());
        setPortConnected(c.connected);
        ASSERT_TRUE(fire(MSGID_USB_MODE_TIMEOUT));
        const auto sent = takeTarq();
        EXPECT_EQ(ids(sent), c.toDaemon);
        ASSERT_FALSE(results(sent).empty());
        EXPECT_EQ(results(sent)[0].result, E_RESULT_FAIL);
        EXPECT_EQ(state(1), c.state);
        detach(phone);
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        takeTarq();
    }
}

TEST_F(PortStateTest, HiCarPhoneIsTakenUpWhenItReturnsFromAnEnumerationReset)
{
    ScriptedDevice& huawei = scripted(kHuawei, kHuaweiPhone, 1);
    const std::string phone = attachAndroid("1", kHuawei, kHuaweiPhone, "HW1");
    ASSERT_EQ(state(1), UPortState::STATE_HC_SUPPORT);
    takeTarq();

    // HiCar is granted at once; the service itself switches nothing.
    ask(MSGID_USB_CHMODE_HC, phone, kHuawei, kHuaweiPhone, "HW1", "dev-h");
    auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_HC);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);
    EXPECT_EQ(state(1), UPortState::STATE_HC_CHANGING);

    // The phone leaves and is late: the port is reset, and the phone comes back after it.
    detach(phone);
    ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
    EXPECT_EQ(huawei.resets, 1);
    EXPECT_EQ(state(1), UPortState::STATE_HC_ENUMERATING);
    attachAndroid("1", kHuawei, kHuaweiPhone, "HW1");
    EXPECT_EQ(state(1), UPortState::STATE_HC);
    EXPECT_FALSE(USingleton<UListItem>::GetInstance()->FindItem(ITEM_ENUM_TIMEOUT, 1, false));
    EXPECT_TRUE(takeTarq().empty());  // HiCar was answered when it was granted
}

// A HiCar session that ends by the phone's unplug while the port waits for its switch: the wait's
// first poll finds the port empty and reports the phone gone, as expected, with no warning.
TEST_F(PortStateTest, HiCarPhoneUnpluggedDuringItsSwitchIsReportedGoneWithoutAWarning)
{
    scripted(kHuawei, kHuaweiPhone, 1);
    setPortConnected(true);
    const std::string phone = attachAndroid("1", kHuawei, kHuaweiPhone, "HW1");
    takeTarq();
    ask(MSGID_USB_CHMODE_HC, phone, kHuawei, kHuaweiPhone, "HW1", "dev-h");
    takeTarq();
    ASSERT_EQ(state(1), UPortState::STATE_HC_CHANGING);

    plumex::LogCapture capture;
    detach(phone);
    const long left = mClock->elapsedMs();
    setPortConnected(false);
    EXPECT_TRUE(takeTarq().empty()) << "the switch expects the phone to leave";
    ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
    EXPECT_LT(mClock->elapsedMs() - left, 5000) << "heard at the wait's first poll, not at its end";
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    EXPECT_FALSE(fire(MSGID_USB_ENUM_TIMEOUT)) << "the wait ends with the phone";
    for (const plumex::LogLine& line : capture.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

// The HiCar engine hears the unplug first and ends the session: the daemon asks for the port's
// reset while the port still waits for the phone's switch, its node gone. The reset is refused,
// the phone's departure follows at the wait's poll, and nothing of it is a warning.
TEST_F(PortStateTest, AResetAskedForAHiCarPhoneUnpluggedDuringItsSwitchIsRefusedWithoutAWarning)
{
    ScriptedDevice& huawei = scripted(kHuawei, kHuaweiPhone, 1);
    setPortConnected(true);
    const std::string phone = attachAndroid("1", kHuawei, kHuaweiPhone, "HW1");
    ask(MSGID_USB_CHMODE_HC, phone, kHuawei, kHuaweiPhone, "HW1", "dev-h");
    takeTarq();
    ASSERT_EQ(state(1), UPortState::STATE_HC_CHANGING);
    detach(phone);
    setPortConnected(false);

    plumex::LogCapture capture;
    ask(MSGID_USB_CHMODE_RESET, phone, kHuawei, kHuaweiPhone, "HW1", "dev-r");
    const auto refused = results(takeTarq());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].header.msgId, MSGID_USB_CHMODE_RESULT_RESET);
    EXPECT_EQ(refused[0].result, E_RESULT_FAIL);
    EXPECT_EQ(huawei.resets, 0);
    ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    for (const plumex::LogLine& line : capture.lines()) {
        EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
    }
}

// The daemon resets a phone's port and the phone never comes back: it is unplugged after the
// reset's wait ran out with the port still connected (the iPhone, whose node stayed), or during
// that wait (the HiCar phone, taken off the bus for its reset). Either way the port reports the
// phone gone once it finds the port empty.
TEST_F(PortStateTest, PhoneUnpluggedAfterAResetThatNeverEndedIsReportedGone)
{
    struct Case {
        const char* what;
        bool apple;
        State resetting;
        E_MSGID wait;
    };
    const Case cases[] = {
        {"iPhone unplugged after the wait", true, UPortState::STATE_CP_RESETTING, MSGID_USB_CP_ENUM_TIMEOUT},
        {"HiCar phone unplugged during the wait", false, UPortState::STATE_HC_RESETTING, MSGID_USB_CP_ENUM_TIMEOUT},
    };
    const bool carplay = true;
    scriptedIphone(1, &carplay);
    scripted(kHuawei, kHuaweiPhone, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mList.DeleteAllPortStates();
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        setPortConnected(true);
        const std::uint16_t vid = c.apple ? kApple : kHuawei;
        const std::uint16_t pid = c.apple ? kIphone : kHuaweiPhone;
        const std::string phone = c.apple ? attachApple("1", "PHONE1") : attachAndroid("1", vid, pid, "PHONE1");
        if (!c.apple) {
            ask(MSGID_USB_CHMODE_HC, phone, vid, pid, "PHONE1", "dev-1");
            attachAndroid("1", vid, pid, "PHONE1");
        }
        takeTarq();

        ask(MSGID_USB_CHMODE_RESET, phone, vid, pid, "PHONE1", "dev-1");
        const auto reset = results(takeTarq());
        ASSERT_EQ(reset.size(), 1u);
        EXPECT_EQ(reset[0].result, E_RESULT_SUCCESS);
        ASSERT_EQ(state(1), c.resetting);
        if (c.apple) {
            ASSERT_TRUE(fire(c.wait));
            EXPECT_EQ(state(1), c.resetting) << "the port still reads connected";
            EXPECT_TRUE(takeTarq().empty());
            detach(phone, 2);
        } else {
            detach(phone);
        }
        setPortConnected(false);
        EXPECT_TRUE(takeTarq().empty());
        ASSERT_TRUE(fire(c.wait));
        const auto gone = detects(takeTarq());
        ASSERT_EQ(gone.size(), 1u);
        EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
        EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    }
}

// An iPhone that does not come back from the reset at its session's end and stays plugged in
// (a phone that hangs after its reset) is not left waiting in the reset, where every mode change
// is refused: at the reset's wait's end the daemon hears it there when its node stayed, and
// CarPlay asked again switches it; with no node left it is reported gone, so that it is not
// offered.
TEST_F(PortStateTest, AnIPhoneStillPluggedInAfterAResetItNeverCameBackFromIsServedOrReportedGone)
{
    struct Case {
        const char* what;
        bool nodeStays;
        E_MSGID heard;
        State after;
    };
    const Case cases[] = {
        {"its node stays", true, MSGID_USB_DETECT_ADD, UPortState::STATE_CP_SUPPORT},
        {"its node left", false, MSGID_USB_DETECT_REMOVE, UPortState::STATE_DETACH},
    };
    const bool carplay = true;
    scriptedIphone(1, &carplay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mList.DeleteAllPortStates();
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        setPortConnected(true);
        const std::string phone = attachApple("1", "IPHONE1");
        takeTarq();
        ask(MSGID_USB_CHMODE_RESET, phone, kApple, kIphone, "IPHONE1", "dev-1");
        ASSERT_EQ(state(1), UPortState::STATE_CP_RESETTING);
        takeTarq();
        if (!c.nodeStays) {
            detach(phone, 2);
            takeTarq();
        }

        ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
        EXPECT_TRUE(takeTarq().empty()) << "within the reset's wait";
        EXPECT_EQ(state(1), UPortState::STATE_CP_RESETTING);
        ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
        const auto heard = detects(takeTarq());
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].header.msgId, c.heard);
        EXPECT_EQ(state(1), c.after);

        ask(MSGID_USB_CHMODE_CP, phone, kApple, kIphone, "IPHONE1", "dev-1");
        const auto answered = results(takeTarq());
        ASSERT_EQ(answered.size(), 1u);
        EXPECT_EQ(answered[0].result, c.nodeStays ? E_RESULT_SUCCESS : E_RESULT_FAIL);
        if (c.nodeStays) {
            EXPECT_EQ(state(1), UPortState::STATE_CP_CHANGING1) << "switched again";
            detach(phone, 2);
        }
    }
}

// The CarLife session ends with the phone's unplug: the daemon, told of the end first, asks for
// the port's reset as the phone leaves. The port still read connected, but by the open for the
// reset the phone was gone from the bus, its removal not yet taken. The reset is refused at the
// information level, the removal then tells the daemon, and the phone plugged in again has its
// CarLife session again.
TEST_F(PortStateTest, AResetWhosePhoneLeavesBeforeItsOpenIsRefusedWithoutAnErrorAndThePhoneComesBack)
{
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kGoogle, kAccessoryAdb, 1).answer = aoaPhone;
    std::string phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    ask(MSGID_USB_CHMODE_ACL, phone, kGoogle, kPixel, "PIXEL1", "dev-c");
    detach(phone);
    const std::string accessory = attachAndroid("1", kGoogle, kAccessoryAdb, "PIXEL1");
    ASSERT_EQ(state(1), UPortState::STATE_ACL);
    takeTarq();

    // Unplugged: gone from the bus, its removal's uevent still on its way.
    mBackend->devices.erase({kGoogle, kAccessoryAdb, 1});
    {
        plumex::LogCapture log;
        ask(MSGID_USB_CHMODE_RESET, accessory, kGoogle, kAccessoryAdb, "PIXEL1", "dev-c");
        const auto refused = results(takeTarq());
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].header.msgId, MSGID_USB_CHMODE_RESULT_RESET);
        EXPECT_EQ(refused[0].result, E_RESULT_FAIL) << "the daemon is answered";
        EXPECT_EQ(log.levelOf("no device to open: it has left"), plumex::kTraceInfo);
        for (const plumex::LogLine& line : log.lines()) {
            EXPECT_LT(line.level, plumex::kTraceWarning) << line.text;
        }
    }
    EXPECT_EQ(state(1), UPortState::STATE_ACL);

    detach(accessory);
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);

    // Plugged in again: heard arriving, switched into CarLife's accessory mode, and back in it.
    scripted(kGoogle, kAccessoryAdb, 1).answer = aoaPhone;
    phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    const auto arrived = detects(takeTarq());
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].header.msgId, MSGID_USB_DETECT_ADD);
    ask(MSGID_USB_CHMODE_ACL, phone, kGoogle, kPixel, "PIXEL1", "dev-c");
    EXPECT_EQ(state(1), UPortState::STATE_ACL_CHANGING);
    detach(phone);
    attachAndroid("1", kGoogle, kAccessoryAdb, "PIXEL1");
    EXPECT_EQ(state(1), UPortState::STATE_ACL);
    const auto switched = results(takeTarq());
    ASSERT_FALSE(switched.empty());
    EXPECT_EQ(switched.back().header.msgId, MSGID_USB_CHMODE_RESULT_ACL);
    EXPECT_EQ(switched.back().result, E_RESULT_SUCCESS);
}

// A phone unplugged a moment after its session ended: the daemon reset its port at the end, and
// the phone, taken off the bus for the reset, leaves no node whose removal would tell the unplug.
// The reset's wait polls the port and hears it at the first poll that finds it empty.
TEST_F(PortStateTest, APhoneUnpluggedAfterItsSessionEndedIsHeardAtTheResetsFirstPoll)
{
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scripted(kGoogle, kAccessoryAdb, 1).answer = aoaPhone;
    const std::string phone = attachAndroid("1", kGoogle, kPixel, "PIXEL1");
    ask(MSGID_USB_CHMODE_ACL, phone, kGoogle, kPixel, "PIXEL1", "dev-c");
    detach(phone);
    const std::string accessory = attachAndroid("1", kGoogle, kAccessoryAdb, "PIXEL1");
    ASSERT_EQ(state(1), UPortState::STATE_ACL);
    takeTarq();

    ask(MSGID_USB_CHMODE_RESET, accessory, kGoogle, kAccessoryAdb, "PIXEL1", "dev-c");
    ASSERT_EQ(state(1), UPortState::STATE_ACL_RESETTING);
    detach(accessory);  // the reset's own removal, the phone still plugged in
    takeTarq();
    mClock->advance(1000);
    const long unplugged = mClock->elapsedMs();
    setPortConnected(false);
    ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_LT(mClock->elapsedMs() - unplugged, 4000) << "heard at a poll, not at the reset's end";
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    EXPECT_FALSE(fire(MSGID_USB_ENUM_TIMEOUT)) << "the reset's wait ends with the phone";
}

// The HiCar phone taken off the bus for its reset never enumerates again and the reset's wait
// runs out with it still plugged in: the daemon hears it there, but no node is left whose removal
// would tell its unplug. The port is polled until it reads empty, and the phone is reported gone.
TEST_F(PortStateTest, APhoneThatNeverCameBackFromItsResetIsReportedGoneWhenItsPortEmpties)
{
    scripted(kHuawei, kHuaweiPhone, 1);
    setPortConnected(true);
    const std::string phone = attachAndroid("1", kHuawei, kHuaweiPhone, "PHONE1");
    ask(MSGID_USB_CHMODE_HC, phone, kHuawei, kHuaweiPhone, "PHONE1", "dev-1");
    attachAndroid("1", kHuawei, kHuaweiPhone, "PHONE1");
    takeTarq();
    ask(MSGID_USB_CHMODE_RESET, phone, kHuawei, kHuaweiPhone, "PHONE1", "dev-1");
    takeTarq();
    ASSERT_EQ(state(1), UPortState::STATE_HC_RESETTING);
    detach(phone);  // the reset's own removal of the node

    ASSERT_TRUE(fire(MSGID_USB_ENUM_TIMEOUT));
    const auto there = detects(takeTarq());
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].header.msgId, MSGID_USB_DETECT_ADD);
    EXPECT_EQ(state(1), UPortState::STATE_ATTACH);
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT)) << "poll " << poll;
        EXPECT_TRUE(takeTarq().empty());
        EXPECT_EQ(state(1), UPortState::STATE_ATTACH);
    }

    setPortConnected(false);
    ASSERT_TRUE(fire(MSGID_USB_CP_ENUM_TIMEOUT));
    const auto gone = detects(takeTarq());
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].header.msgId, MSGID_USB_DETECT_REMOVE);
    EXPECT_EQ(state(1), UPortState::STATE_DETACH);
    EXPECT_FALSE(fire(MSGID_USB_CP_ENUM_TIMEOUT)) << "the poll ends with the phone";
}

TEST_F(PortStateTest, CarLifeIosLinkEndsWithTheGadgetSuspend)
{
    const bool carplay = true;
    scriptedIphone(2, &carplay);
    writeSys(kHost + "/usb1/1-1/1-1.2/busnum", "1\n");
    writeSys(kHost + "/usb1/1-1/1-1.2/devnum", "4\n");
    const std::string phone = attachApple("2", "IPHONE2");
    takeTarq();

    ask(MSGID_USB_CHMODE_ICL, phone, kApple, kIphone, "IPHONE2", "dev-i");
    // The CarLife service learns the device before the daemon hears the answer.
    ASSERT_EQ(mOutput->sentTo(IPC_PEER_CARLIFE).size(), 1u);
    auto answered = results(takeTarq());
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].header.msgId, MSGID_USB_CHMODE_RESULT_ICL);
    EXPECT_EQ(answered[0].result, E_RESULT_SUCCESS);

    detach(phone, 2);
    EXPECT_EQ(state(2), UPortState::STATE_ICL);
    send("add", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}});
    send("change", "/devices/platform/udc/gadget", {{"SUBSYSTEM", "udc"}, {"EVENT", "suspend"}});
    pump();
    EXPECT_EQ(ids(takeTarq()), std::vector<std::uint32_t>{MSGID_USB_DETECT_REMOVE});
    EXPECT_EQ(state(2), UPortState::STATE_DETACH);
}

} // namespace
} // namespace qlm::usb::test
