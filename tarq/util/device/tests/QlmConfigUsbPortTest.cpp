// Tests of QlmConfigUsbPort.
#include "tarq/util/device/QlmConfigUsbPort.h"

#include <gmock/gmock.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/util/device/tests/TaggedLines.h"

namespace {


std::vector<plumex::LogLine> configLines(const plumex::LogCapture& capture)
{
    return linesStartingWith(capture, "[CONF]");
}

struct PortCase {
    int portNum;
    PORT_LOCATION_e location;
    bool unexpected;
};

class PortLocationTable : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortLocationTable, MapsThePortNumberAndLogsIt)
{
    const PortCase& c = GetParam();
    plumex::LogCapture capture;

    EXPECT_EQ(QlmConfig::getPortLocation(c.portNum), c.location);

    const std::vector<plumex::LogLine> lines = configLines(capture);
    ASSERT_EQ(lines.size(), c.unexpected ? 3u : 2u);
    EXPECT_EQ(lines.front().text, "[CONF][getPortLocation] _portNum:" + std::to_string(c.portNum));
    EXPECT_EQ(lines.front().level, plumex::kTraceDebug);
    if (c.unexpected) {
        EXPECT_EQ(lines[1].text, "[CONF][getPortLocation] @@@ ERR. Unexpected port & hub!");
        EXPECT_EQ(lines[1].level, plumex::kTraceError);
    }
    EXPECT_EQ(lines.back().text,
              "[CONF][getPortLocation] port location: " + std::to_string(static_cast<unsigned>(c.location)));
    EXPECT_EQ(lines.back().level, plumex::kTraceDebug);
}

const PortCase kPortCases[] = {
    {1, PORT_LOCATION_1, false},
    {2, PORT_LOCATION_2, false},
    {0, PORT_LOCATION_OTHER, true},
    {3, PORT_LOCATION_OTHER, true},
    {6, PORT_LOCATION_OTHER, true},
    {7, PORT_LOCATION_OTHER, true},
    {-1, PORT_LOCATION_OTHER, true},
    {INT_MAX, PORT_LOCATION_OTHER, true},
    {INT_MIN, PORT_LOCATION_OTHER, true},
};

INSTANTIATE_TEST_SUITE_P(PortNumbers, PortLocationTable, ::testing::ValuesIn(kPortCases));

TEST(PortLocation, EveryResultIndexesTheSevenEntryPortTable)
{
    for (int portNum = -3; portNum <= 10; ++portNum) {
        EXPECT_LT(static_cast<unsigned>(QlmConfig::getPortLocation(portNum)), kPortLocationCount) << portNum;
    }
}

struct PriorityCase {
    uint32_t portLocation;
    bool highest;
};

class HighestPriorityTable : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(HighestPriorityTable, OnlyLocationZeroIsTheHighestPriorityPort)
{
    const PriorityCase& c = GetParam();
    MEDIUM_DATA_s data;
    data.portLocation = c.portLocation;
    // The members around it must not enter the answer.
    data.portNum = 0;
    data.uuid = "0";

    plumex::LogCapture capture;
    EXPECT_EQ(QlmConfig::checkHighestPriorityOnPort(data), c.highest);

    const std::vector<plumex::LogLine> lines = configLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "[CONF][checkHighestPriorityOnPort] ");
    EXPECT_EQ(lines[0].level, plumex::kTraceDebug);
}

const PriorityCase kPriorityCases[] = {
    {0, true}, {1, false}, {2, false}, {6, false}, {UINT32_MAX, false},
};

INSTANTIATE_TEST_SUITE_P(PortLocations, HighestPriorityTable, ::testing::ValuesIn(kPriorityCases));

TEST(HighestPriority, ARecordWhosePortPriorityWasNeverSetIsNotOnTheHighestPriorityPort)
{
    const MEDIUM_DATA_s data;
    EXPECT_EQ(data.portLocation, 6u);
    EXPECT_FALSE(QlmConfig::checkHighestPriorityOnPort(data));
}

} // namespace
