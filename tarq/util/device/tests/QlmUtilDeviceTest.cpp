// Tests of QlmUtilDevice: the daemon's one place that classifies connection technologies.
#include "tarq/util/device/QlmUtilDevice.h"

#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/plumex/LogCapture.h"
#include "platform/plumex/TraceLevels.h"
#include "tarq/util/device/tests/TaggedLines.h"

namespace {

using ::testing::ElementsAre;


// The class's lines among everything captured, in order.
std::vector<plumex::LogLine> classLines(const plumex::LogCapture& capture)
{
    return linesStartingWith(capture, "[DU_D]");
}

std::vector<std::string> classTexts(const plumex::LogCapture& capture)
{
    std::vector<std::string> result;
    for (const plumex::LogLine& line : classLines(capture)) {
        result.push_back(line.text);
    }
    return result;
}

// One row of the classification of every technology.
struct TechnologyCase {
    TECHNOLOGY_e technology;
    const char* displayName;
    bool hfpOrA2dp;
    bool carPlay;
    bool exclusiveWithHfp;
    bool needsBt;
    bool carLifeWireless;
    bool wired;
    bool wireless;
    TECHNOLOGY_e pairWire;            // TECH_MAX: no partner
    TECHNOLOGY_e pairWirelessCarLife; // TECH_MAX: the lookup answers false
};

void PrintTo(const TechnologyCase& c, std::ostream* os)
{
    *os << static_cast<unsigned>(c.technology) << c.displayName;
}

constexpr bool Y = true;
constexpr bool N = false;

const TechnologyCase kTechnologyCases[] = {
    // tech                      name               HFP CP excl BT  CLWL wd  wl   pair wire              pair CarLife wireless
    {TECH_HFP,                  "(HFP)",            Y,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_A2DP_AVRCP,           "(A2DP.AVRCP)",     Y,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_SPP,                  "(SPP)",            N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_IAP2_WIRELESS,        "(IAP2.WL)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_CARPLAY_WIRELESS,     "(CP.WL)",          N,  Y, Y,   Y,  N,   N,  Y,   TECH_CARPLAY_WIRED,    TECH_BCL_IOS_WIRELESS},
    {TECH_CARPLAY_WIRED,        "(CP.WD)",          N,  Y, Y,   N,  N,   Y,  N,   TECH_CARPLAY_WIRELESS, TECH_BCL_IOS_WIRELESS},
    {TECH_ANDROIDAUTO_WIRELESS, "(AA.WL)",          N,  N, N,   Y,  N,   N,  Y,   TECH_ANDROIDAUTO_WIRED, TECH_BCL_ANDROID_WIRELESS},
    {TECH_ANDROIDAUTO_WIRED,    "(AA.WD)",          N,  N, N,   N,  N,   Y,  N,   TECH_ANDROIDAUTO_WIRELESS, TECH_BCL_ANDROID_WIRELESS},
    {TECH_MIRRORLINK_WIRELESS,  "(ML.WL)",          N,  N, N,   N,  N,   N,  Y,   TECH_MIRRORLINK_WIRED, TECH_BCL_ANDROID_WIRELESS},
    {TECH_MIRRORLINK_WIRED,     "(ML.WD)",          N,  N, N,   N,  N,   Y,  N,   TECH_MIRRORLINK_WIRELESS, TECH_BCL_ANDROID_WIRELESS},
    {TECH_BCL_ANDROID_WIRELESS, "(CL.A.WL)",        N,  N, N,   N,  Y,   N,  Y,   TECH_BCL_ANDROID_WIRED, TECH_BCL_ANDROID_WIRELESS},
    {TECH_BCL_ANDROID_WIRED,    "(CL.A.WD)",        N,  N, N,   N,  N,   Y,  N,   TECH_BCL_ANDROID_WIRELESS, TECH_BCL_ANDROID_WIRELESS},
    {TECH_BCL_IOS_WIRELESS,     "(CL.I.WL)",        N,  N, N,   N,  Y,   N,  Y,   TECH_BCL_IOS_WIRED,    TECH_BCL_IOS_WIRELESS},
    {TECH_BCL_IOS_WIRED,        "(CL.I.WD)",        N,  N, N,   N,  N,   Y,  N,   TECH_BCL_IOS_WIRELESS, TECH_BCL_IOS_WIRELESS},
    {TECH_HICAR_WIRELESS,       "(HC.WL)",          N,  N, Y,   N,  N,   N,  Y,   TECH_MAX,              TECH_MAX},
    {TECH_HICAR_WIRED,          "(HC.WD)",          N,  N, Y,   N,  N,   Y,  N,   TECH_MAX,              TECH_MAX},
    {TECH_IPOD_WIRELESS,        "(IPOD.WL)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_IPOD_WIRED,           "(IPOD.WD)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_INTERNET_SIM,         "(INTERNE_SIM)",    N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_PBAP,                 "(PBAP)",           N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_MAP,                  "(MAP)",            N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_USB_STORAGE,          "(USB.STORAGE)",    N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_USB_MTP,              "(USB.MTP)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_IAP2_WIRED,           "(IAP2.WD)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_BT,                   "(TECH_BT)",        N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_ALL,                  "(TECH_ALL)",       N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_iOS,                  "(TECH_iOS)",       N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_Android,              "(TECH_Android)",   N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_UNKNOWN,              "(TECH_UNKNOWN)",   N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
    {TECH_BCL_UNKNOWN_WIRELESS, "(CL.UNKNOWN.WL)",  N,  N, N,   N,  Y,   N,  Y,   TECH_MAX,              TECH_MAX},
    {TECH_MAX,                  "(TECH_MAX)",       N,  N, N,   N,  N,   N,  N,   TECH_MAX,              TECH_MAX},
};

static_assert(sizeof(kTechnologyCases) / sizeof(kTechnologyCases[0]) == kTechnologyCount,
              "one row per technology");

class TechnologyTable : public ::testing::TestWithParam<TechnologyCase> {
protected:
    std::string technologyLine(const char* method, const char* label = "_technology:") const
    {
        const TechnologyCase& c = GetParam();
        return std::string("[DU_D][") + method + "] " + label +
               std::to_string(static_cast<unsigned>(c.technology)) + c.displayName;
    }

    QlmUtilDevice mUtilDevice;
    plumex::LogCapture mCapture;
};

TEST_P(TechnologyTable, PredicatesAnswerAndLogTheTechnologyAndTheirVerdict)
{
    const TechnologyCase& c = GetParam();
    struct Predicate {
        const char* method;
        bool (QlmUtilDevice::*predicate)(TECHNOLOGY_e) const;
        bool expected;
        const char* yes; // verdict lines; nullptr for the predicates that write none
        const char* no;
    };
    const Predicate predicates[] = {
        {"isTechnologyHfpOrA2DP", &QlmUtilDevice::isTechnologyHfpOrA2DP, c.hfpOrA2dp, nullptr, nullptr},
        {"isTechnologyCP", &QlmUtilDevice::isTechnologyCP, c.carPlay, nullptr, nullptr},
        {"isTechMutuallyExclusiveWithHFP", &QlmUtilDevice::isTechMutuallyExclusiveWithHFP, c.exclusiveWithHfp,
         nullptr, nullptr},
        {"isTechNeedBtOnPreCondition", &QlmUtilDevice::isTechNeedBtOnPreCondition, c.needsBt,
         "Yes. It needs BT.", "No. It does not need BT."},
        {"isTechnologyCLWL", &QlmUtilDevice::isTechnologyCLWL, c.carLifeWireless, "OK. This is CLWL",
         "NOT-OK. This is NOT CLWL"},
        {"isTechnologyWired", &QlmUtilDevice::isTechnologyWired, c.wired, "OK. This is wired technology.",
         "NOT-OK. This is not wired technology."},
        {"isTechnologyWireless", &QlmUtilDevice::isTechnologyWireless, c.wireless,
         "OK. This is wireless technology.", "NOT-OK. This is not wireless technology."},
    };
    for (const Predicate& p : predicates) {
        SCOPED_TRACE(p.method);
        mCapture.clear();
        EXPECT_EQ((mUtilDevice.*p.predicate)(c.technology), p.expected);

        std::vector<std::string> expected = {technologyLine(p.method)};
        if (p.yes != nullptr) {
            expected.push_back(std::string("[DU_D][") + p.method + "] " + (p.expected ? p.yes : p.no));
        }
        EXPECT_EQ(classTexts(mCapture), expected);
        for (const plumex::LogLine& line : classLines(mCapture)) {
            EXPECT_EQ(line.level, plumex::kTraceDebug) << line.text;
        }
    }
}

TEST_P(TechnologyTable, PairWireTechAlwaysWritesThePartnerOrTechMax)
{
    const TechnologyCase& c = GetParam();
    for (TECHNOLOGY_e before : {TECH_HFP, TECH_UNKNOWN}) {
        mCapture.clear();
        TECHNOLOGY_e pair = before;
        mUtilDevice.getPairWireTech(c.technology, pair);
        EXPECT_EQ(pair, c.pairWire);

        std::vector<std::string> expected = {technologyLine("getPairWireTech", "_srcTech :")};
        if (c.pairWire == TECH_MAX) {
            expected.push_back("[DU_D][getPairWireTech] This is not pontilo tech.");
        }
        EXPECT_EQ(classTexts(mCapture), expected);
    }
}

TEST_P(TechnologyTable, PairWirelessCarLifeTechWritesOnlyWhenItAnswersTrue)
{
    const TechnologyCase& c = GetParam();
    const bool expectedResult = c.pairWirelessCarLife != TECH_MAX;
    for (TECHNOLOGY_e before : {TECH_HFP, TECH_UNKNOWN}) {
        mCapture.clear();
        TECHNOLOGY_e pair = before;
        EXPECT_EQ(mUtilDevice.getPairWirelessCarLifeTech(c.technology, pair), expectedResult);
        EXPECT_EQ(pair, expectedResult ? c.pairWirelessCarLife : before);
        EXPECT_THAT(classTexts(mCapture),
                    ElementsAre(technologyLine("getPairWirelessCarLifeTech", "_srcTech:")));
    }
}

TEST(TechnologyTableRows, CoverEveryTechnologyOnceInOrder)
{
    for (unsigned i = 0; i < kTechnologyCount; ++i) {
        EXPECT_EQ(static_cast<unsigned>(kTechnologyCases[i].technology), i);
        EXPECT_STREQ(kTechnologyCases[i].displayName, getTechnologyName(kTechnologyCases[i].technology));
    }
}

TEST(PairWireTech, PairsAWiredWithAWirelessTechnologyBothWays)
{
    QlmUtilDevice utilDevice;
    int partnered = 0;
    for (const TechnologyCase& c : kTechnologyCases) {
        if (c.pairWire == TECH_MAX) {
            continue;
        }
        ++partnered;
        TECHNOLOGY_e pair = TECH_MAX;
        utilDevice.getPairWireTech(c.technology, pair);
        TECHNOLOGY_e back = TECH_MAX;
        utilDevice.getPairWireTech(pair, back);
        EXPECT_EQ(back, c.technology) << c.displayName;
        EXPECT_NE(utilDevice.isTechnologyWired(c.technology), utilDevice.isTechnologyWired(pair)) << c.displayName;
        EXPECT_NE(utilDevice.isTechnologyWireless(c.technology), utilDevice.isTechnologyWireless(pair))
            << c.displayName;
    }
    EXPECT_EQ(partnered, 10);
}

// A value beyond the last technology belongs to no class and has no partner.
TEST(TechnologyOutOfRange, BelongsToNoClassAndHasNoPartner)
{
    QlmUtilDevice utilDevice;
    for (unsigned value : {static_cast<unsigned>(TECH_MAX) + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        const auto technology = static_cast<TECHNOLOGY_e>(value);
        EXPECT_FALSE(utilDevice.isTechnologyHfpOrA2DP(technology));
        EXPECT_FALSE(utilDevice.isTechnologyCP(technology));
        EXPECT_FALSE(utilDevice.isTechMutuallyExclusiveWithHFP(technology));
        EXPECT_FALSE(utilDevice.isTechNeedBtOnPreCondition(technology));
        EXPECT_FALSE(utilDevice.isTechnologyCLWL(technology));
        EXPECT_FALSE(utilDevice.isTechnologyWired(technology));
        EXPECT_FALSE(utilDevice.isTechnologyWireless(technology));
        TECHNOLOGY_e pair = TECH_HFP;
        utilDevice.getPairWireTech(technology, pair);
        EXPECT_EQ(pair, TECH_MAX);
        pair = TECH_HFP;
        EXPECT_FALSE(utilDevice.getPairWirelessCarLifeTech(technology, pair));
        EXPECT_EQ(pair, TECH_HFP);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTechnologies, TechnologyTable, ::testing::ValuesIn(kTechnologyCases),
                         [](const ::testing::TestParamInfo<TechnologyCase>& info) {
                             return "Tech" + std::to_string(static_cast<unsigned>(info.param.technology));
                         });

// Expected label of every attribute; nullptr for the attributes that hold no device name.
struct AttributeCase {
    ATTRIBUTE_e attribute;
    const char* label;
};

std::vector<AttributeCase> allAttributeCases()
{
    std::vector<AttributeCase> cases;
    for (unsigned a = 0; a < ATTR_MAX; ++a) {
        cases.push_back({static_cast<ATTRIBUTE_e>(a), nullptr});
    }
    cases[ATTR_IAP_DEVICE_NAME].label = "[Name.iAP2]";
    cases[ATTR_BT_FRIENDLY_NAME].label = "[Name.BT]";
    cases[ATTR_ANDROIDAUTO_FRIENDLY_NAME].label = "[Name.AA]";
    cases[ATTR_UPNP_FRIENDLY_NAME].label = "[Name.UPNP]";
    cases[ATTR_WLAN_P2P_DEVICE_NAME].label = "[Name.WLAN.P2P]";
    cases[ATTR_USB_PRODUCT_STRING_DESCRIPTOR].label = "[Name.USB.PRODUCT]";
    cases[ATTR_DEVICE_NAME].label = "[Name.USB.INFO]";
    return cases;
}

class AttributeTable : public ::testing::TestWithParam<AttributeCase> {
protected:
    QlmUtilDevice mUtilDevice;
    plumex::LogCapture mCapture;
};

TEST_P(AttributeTable, DeviceNameAttributesAreRecognisedWithTheirLabel)
{
    const AttributeCase& c = GetParam();
    EXPECT_EQ(mUtilDevice.isAttributeDeviceName(c.attribute), c.label != nullptr);

    const std::vector<plumex::LogLine> lines = classLines(mCapture);
    const std::string first =
        "[DU_D][isAttributeDeviceName] _attrId:" + std::to_string(static_cast<unsigned>(c.attribute));
    if (c.label == nullptr) {
        ASSERT_EQ(lines.size(), 1u);
    } else {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].text,
                  std::string("[DU_D][isAttributeDeviceName] Yes. _attrId indicates a kind of device name:") +
                      c.label);
        EXPECT_EQ(lines[1].level, plumex::kTraceDebug);
    }
    EXPECT_EQ(lines[0].text, first);
    EXPECT_EQ(lines[0].level, plumex::kTraceDebug);
}

INSTANTIATE_TEST_SUITE_P(AllAttributes, AttributeTable, ::testing::ValuesIn(allAttributeCases()),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) {
                             return "Attr" + std::to_string(static_cast<unsigned>(info.param.attribute));
                         });

TEST(QlmUtilDeviceLifecycle, ConstructorAndDestructorWriteDebugLines)
{
    plumex::LogCapture capture;
    { QlmUtilDevice utilDevice; }
    const std::vector<plumex::LogLine> lines = classLines(capture);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "[DU_D][QlmUtilDevice] constructor");
    EXPECT_EQ(lines[1].text, "[DU_D][~QlmUtilDevice] destructor");
    EXPECT_EQ(lines[0].level, plumex::kTraceDebug);
    EXPECT_EQ(lines[1].level, plumex::kTraceDebug);
}

TEST(QlmUtilDeviceLifecycle, ObjectsLivingAtOnceGiveTheSameAnswers)
{
    QlmUtilDevice first;
    {
        QlmUtilDevice second;
        EXPECT_TRUE(second.isTechnologyWired(TECH_CARPLAY_WIRED));
    }
    // Destroying one object must not disturb another that shares the class's context.
    plumex::LogCapture capture;
    EXPECT_TRUE(first.isTechnologyWireless(TECH_CARPLAY_WIRELESS));
    EXPECT_THAT(classTexts(capture),
                ElementsAre("[DU_D][isTechnologyWireless] _technology:4(CP.WL)",
                            "[DU_D][isTechnologyWireless] OK. This is wireless technology."));
}

TEST(QlmUtilDeviceConcurrency, ThreadsClassifyAtOnceWithoutInterleavedLines)
{
    QlmUtilDevice utilDevice;
    plumex::LogCapture capture;
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    std::vector<std::thread> threads;
    std::vector<int> wrongAnswers(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&utilDevice, &wrongAnswers, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (const TechnologyCase& c : kTechnologyCases) {
                    if (utilDevice.isTechnologyWired(c.technology) != c.wired ||
                        utilDevice.isTechnologyWireless(c.technology) != c.wireless) {
                        ++wrongAnswers[t];
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(wrongAnswers, ::testing::Each(0));
    // Every line is whole: a technology line or a verdict line, never a mix.
    for (const std::string& text : classTexts(capture)) {
        const bool technologyLine = text.find("_technology:") != std::string::npos;
        const bool verdictLine = text.find("technology.") != std::string::npos;
        EXPECT_NE(technologyLine, verdictLine) << text;
    }
    EXPECT_EQ(classTexts(capture).size(), static_cast<std::size_t>(kThreads * kRounds * kTechnologyCount * 4));
}

} // namespace
