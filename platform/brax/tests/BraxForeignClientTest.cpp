#include "platform/brax/tests/TestServer.h"

#include "testsupport/ChildProcess.h"

#include <gtest/gtest.h>

using namespace brax_test;

namespace {

// The JSON after the first line that starts with `prefix`, in order of appearance.
std::vector<Poco::JSON::Object::Ptr> messagesAfter(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<Poco::JSON::Object::Ptr> messages;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            messages.push_back(kelp::detail::parseJSONObject(line.substr(prefix.size()), "line"));
        }
    }
    return messages;
}

} // namespace

TEST(BraxForeignClient, AStandardWebSocketClientSubscribesReceivesAndUnsubscribes)
{
    TestServer test({"-brax-server.maxMessageSize=1024"});
    const Item* lamp = test.resource.create("Lamp", "red");
    const std::string host = test.server.getHost().find(':') != std::string::npos
                                 ? "[" + test.server.getHost() + "]"
                                 : test.server.getHost();
    const std::string url = "ws://" + host + ":" + std::to_string(test.server.getPort()) + "/";
    zorv::test::ChildProcess subscriber("/usr/bin/python3", {BRAX_WS_SUBSCRIBER, url, lamp->getURI()});

    ASSERT_TRUE(subscriber.waitForLine("READY")) << subscriber.output();
    test.resource.recolor(lamp->getId(), "blue");
    const auto exit = subscriber.waitForExit();
    ASSERT_TRUE(exit.has_value()) << subscriber.output();
    EXPECT_TRUE(exit->exited && exit->code == 0) << subscriber.output();

    const auto answers = messagesAfter(subscriber.lines(), "ANSWER ");
    ASSERT_EQ(answers.size(), 2u) << subscriber.output();
    EXPECT_EQ(answers[0]->getValue<std::string>("type"), "subscribe");
    EXPECT_EQ(answers[0]->getValue<std::string>("status"), "ok");
    EXPECT_EQ(answers[1]->getValue<std::string>("type"), "unsubscribe");
    EXPECT_EQ(answers[1]->getValue<std::string>("status"), "ok");

    const auto data = messagesAfter(subscriber.lines(), "DATA ");
    ASSERT_EQ(data.size(), 2u) << subscriber.output();
    EXPECT_EQ(data[0]->getValue<std::string>("uri"), lamp->getURI());
    EXPECT_EQ(data[0]->getObject("data")->getValue<std::string>("color"), "red");
    EXPECT_EQ(data[1]->getObject("data")->getValue<std::string>("color"), "blue");

    EXPECT_EQ(subscriber.countLines("CLOSED 1009"), 1u) << subscriber.output();
}
