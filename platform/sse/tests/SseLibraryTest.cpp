#include "platform/sse/SseStandIn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The tables point into the vectors of the same object, so a copied Frame would still refer to the
// buffers of the first one. Use it in place.
struct Frame {
    std::vector<int16_t> mic = std::vector<int16_t>(256);
    std::vector<int16_t> recvIn = std::vector<int16_t>(256);
    std::vector<int16_t> micOut = std::vector<int16_t>(256);
    std::vector<int16_t> recvOut = std::vector<int16_t>(256);
    int16_t* micTable[1] = {mic.data()};
    int16_t* recvInTable[1] = {recvIn.data()};
    int16_t* micOutTable[1] = {micOut.data()};
    int16_t* recvOutTable[1] = {recvOut.data()};
    // The counts follow the field order of SseAudioIO: 256 samples, one microphone, no reference
    // channel (hence the null table), then one receive input and one output of each kind.
    SseAudioIO io{256, 1, 0, 1, 1, 1, micTable, nullptr, recvInTable, micOutTable, recvOutTable};
};

class SseLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { sse::testing::reset(); }
    void TearDown() override
    {
        if (mHandle != nullptr) {
            sseDestroy(&mHandle);
        }
        sse::testing::reset();
    }
    void create()
    {
        ASSERT_EQ(sseCreate(&mHandle, 0), 0);
        const uint8_t dataset[] = {1, 2, 3};
        ASSERT_EQ(sseSetConfigData(mHandle, dataset, sizeof dataset), 0);
        ASSERT_EQ(sseInitialize(mHandle), 0);
    }

    SseHandle mHandle = nullptr;
};

TEST_F(SseLibraryTest, FramesPassThroughAndDebugBytesComeBack)
{
    create();
    Frame frame;
    for (int i = 0; i < 256; ++i) {
        frame.mic[i] = static_cast<int16_t>(i);
        frame.recvIn[i] = static_cast<int16_t>(-i);
    }
    uint8_t in[5] = {9, 8, 7, 6, 5};
    uint8_t out[16] = {};
    SseDebugIO debug{sizeof in, sizeof in, in, sizeof out, 0, out};
    ASSERT_EQ(sseProcess(mHandle, &frame.io, &debug), 0);
    EXPECT_EQ(frame.micOut, frame.mic);
    EXPECT_EQ(frame.recvOut, frame.recvIn);
    ASSERT_EQ(debug.outLength, 5);
    EXPECT_EQ(std::memcmp(out, in, 5), 0);
    EXPECT_EQ(sse::testing::callsOf("sseSetConfigData").at(0).data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(SseLibraryTest, ScriptedErrorsAnswerAndAreExplained)
{
    // The error is scripted for one call, so the first sseInitialize fails and the second one
    // below succeeds on the same handle.
    sse::testing::failCall("sseInitialize", kSseErrorDatasetVersion, 1);
    ASSERT_EQ(sseCreate(&mHandle, 0), 0);
    EXPECT_EQ(sseInitialize(mHandle), kSseErrorDatasetVersion);
    char text[50] = {};
    ASSERT_EQ(sseGetErrorMessage(mHandle, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("215"), std::string::npos);
    Frame frame;
    EXPECT_NE(sseProcess(mHandle, &frame.io, nullptr), 0);
    EXPECT_EQ(sseInitialize(mHandle), 0);
    EXPECT_EQ(sseProcess(mHandle, &frame.io, nullptr), 0);
}

TEST_F(SseLibraryTest, ParametersAreKeptAndAnswered)
{
    create();
    uint32_t zone = 5, size = 4;
    ASSERT_EQ(sseSetData(mHandle, sse::testing::kParamActiveZone, 0, &size, &zone, 4), 0);
    uint32_t read = 0;
    size = 4;
    ASSERT_EQ(sseGetData(mHandle, sse::testing::kParamActiveZone, 0, &size, &read, 4), 0);
    EXPECT_EQ(read, 5u);
    sse::testing::setLookBackInfo(0x21);
    uint32_t info[2] = {};
    size = 8;
    ASSERT_EQ(sseGetData(mHandle, sse::testing::kParamLookBackInfo, 0, &size, info, 8), 0);
    EXPECT_EQ(info[0], 0x21u);
    EXPECT_EQ(sse::testing::liveHandles(), 1);
}

TEST_F(SseLibraryTest, EchoCancellationRemovesTheEchoOfTheReceiveSignal)
{
    sse::testing::setEchoCancellation(true);
    create();
    Frame frame;
    uint32_t noise = 12345;
    double inEnergy = 0, outEnergy = 0;
    for (int block = 0; block < 400; ++block) {
        for (int i = 0; i < 256; ++i) {
            noise = noise * 1103515245u + 12345u;
            // The upper 16 bits give 0 to 65535; the remainder by 8000, less 4000, gives noise
            // from -4000 to 3999.
            frame.recvIn[i] = static_cast<int16_t>(static_cast<int32_t>(noise >> 16) % 8000 - 4000);
            frame.mic[i] = static_cast<int16_t>(frame.recvIn[i] / 2); // the loudspeaker heard in the car
        }
        ASSERT_EQ(sseProcess(mHandle, &frame.io, nullptr), 0);
        // The first 300 blocks give the canceller time to adapt; the energies are summed over the
        // last 100.
        if (block >= 300) {
            for (int i = 0; i < 256; ++i) {
                inEnergy += std::pow(frame.mic[i], 2);
                outEnergy += std::pow(frame.micOut[i], 2);
            }
        }
    }
    // A tenth of the energy means that the echo is at least 10 dB lower.
    EXPECT_LT(outEnergy, inEnergy / 10);
}

} // namespace
