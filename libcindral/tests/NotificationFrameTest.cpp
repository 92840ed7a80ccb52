// Tests of NotificationFrame.
#include "testsupport/LogMatchers.h"
#include "libcindral/src/NotificationBegin.h"
#include "libcindral/src/NotificationFrame.h"
#include "libcindral/tests/NotificationManager.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/src/Mesquite.h"
#include "libmesquite/src/QlmMessage.h"
#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using cindral_test::NotificationManager;
using qlm::NotificationFrame;
using qlm::NotificationMsg;
using qlm::QlmBraxNotifications;
using zorv::test::waitFor;

NotificationMsg message(uint32_t msgId, const std::string& name, const std::string& headline)
{
    NotificationMsg message{};
    message.header.msgId = msgId;
    message.dismissable = 1;
    message.iconRefId = 5;
    message.textIdHmi = 73;
    std::memcpy(message.name, name.data(), std::min(name.size(), sizeof(message.name)));
    std::memcpy(message.headline, headline.data(), std::min(headline.size(), sizeof(message.headline)));
    return message;
}

TEST(NotificationFrame, AMessageBecomesARecordWithFixedFieldsAndTextsOfAtMost19Characters)
{
    struct Case {
        std::string name;
        std::string expectedName;
    };
    const std::string nineteen = "Wireless is back on";
    ASSERT_EQ(nineteen.size(), 19u);
    const Case cases[] = {
        {"", ""},
        {nineteen, nineteen},
        {"Twenty characters!!!", "Twenty characters!!"},  // 20 bytes, no terminator in the message
    };
    for (const Case& c : cases) {
        NotificationMsg in = message(qlm::MSGID_NOTI_CP_WIRELESS_ON, c.name, c.name);
        in.header.origin = 9;
        const QlmBraxNotifications out = NotificationFrame::toRecord(in);
        EXPECT_EQ(std::string(out.name), c.expectedName);
        EXPECT_EQ(std::string(out.headline), c.expectedName);
        EXPECT_EQ(out.dismissable, 1);
        EXPECT_EQ(out.dismissed, 0);
        EXPECT_EQ(out.iconRefID, 5);
        EXPECT_EQ(out.priority, 0);
        EXPECT_EQ(out.textIdHmi, 73);
        EXPECT_EQ(out.timestamp, 100);
        EXPECT_EQ(out.triggerAction, 0);
    }
}

class NotificationAdaptor : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue = qlm::Mesquite::getInstance()->getMessage()->get(qlm::QlmMessage::INDEX_NOTIFICATION);
        begin = std::make_unique<qlm::NotificationBegin>();
        // The clients exist once the adaptor has started, before its frame takes a message: a
        // notification made at once is watched.
        ASSERT_THAT(log, zorv::test::Logged("Start Qlm Client"));
    }

    void TearDown() override
    {
        begin.reset();
        // Each notification thread ends after its subscription attempt.
        EXPECT_TRUE(zorv::test::eventuallyMatches(
            [&] { return log.count("isSubscribe") + log.count("Create Notification failed"); },
            ::testing::Ge(log.count("Handel Update Notification"))));
    }

    void push(const NotificationMsg& msg, unsigned long source = qlm::kInternalMsgEventType,
              unsigned int length = sizeof(NotificationMsg))
    {
        ASSERT_TRUE(queue->push(source, length, reinterpret_cast<const char*>(&msg)));
    }

    NotificationManager manager;
    plumex::LogCapture log;
    frame::Message* queue = nullptr;
    std::unique_ptr<qlm::NotificationBegin> begin;
};

TEST_F(NotificationAdaptor, EachWirelessMessageCreatesOneNotificationWhateverItsId)
{
    const uint32_t ids[] = {61, 62, 63, 64, 65, 66};
    for (const uint32_t id : ids) {
        push(message(id, "Wireless is back on", "ignored"));
    }

    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return manager.resource.posted().size(); }, ::testing::Eq(6)));
    for (const auto& body : manager.resource.posted()) {
        EXPECT_EQ(body->getValue<std::string>("name"), "Wireless is back on");
        EXPECT_EQ(body->getValue<int>("textIdHmi"), 73);
        EXPECT_EQ(body->getValue<int>("iconRefID"), 5);
        EXPECT_EQ(body->getValue<std::string>("headline"), "");
    }
    // Only the id's own line tells them apart.
    for (const char* line : {"PNWL Disabled", "PNWL Enabled", "CPWL Disabled", "CPWL Enabled", "AAWL Disabled",
                             "AAWL Enabled"}) {
        EXPECT_THAT(log, zorv::test::LoggedTimes(line, 1u)) << line;
    }
}

TEST_F(NotificationAdaptor, EntriesThatAreNoWirelessMessageCreateNothing)
{
    const NotificationMsg wireless = message(qlm::MSGID_NOTI_AA_WIRELESS_OFF, "AA", "");
    push(wireless, 40);                                         // a raw peer packet
    push(wireless, qlm::kInternalMsgEventType, 0);              // empty
    push(message(60, "other", ""));                              // an id of another queue
    push(wireless, qlm::kInternalMsgEventType, sizeof(NotificationMsg) - 1);  // cut short
    push(wireless);                                              // the one that counts

    ASSERT_TRUE(zorv::test::eventuallyMatches([&] { return manager.resource.posted().size(); }, ::testing::Eq(1)));
    EXPECT_EQ(log.levelOf("unknown message src:28 len:60"), plumex::kTraceWarning);
    EXPECT_EQ(log.levelOf("[Notification] unknown msgID:60"), plumex::kTraceWarning);
    EXPECT_EQ(log.levelOf("wrong size(59)"), plumex::kTraceError);
    EXPECT_THAT(log, zorv::test::Logged("src:c len:0"));
    EXPECT_THAT(log, zorv::test::LoggedTimes("Handel Update Notification", 1u));
}

} // namespace
