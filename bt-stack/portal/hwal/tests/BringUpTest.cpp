// The controller's bring-up over a pty to the fake controller: every byte on the line, with the
// line speed it went at, for the normal start and for each way it can fail.

#include <quenta/qjhwal.h>
#include <quenta/qjradio.h>

#include "bt-stack/testing/ControllerLine.h"
#include "bt-stack/testing/RuntimeFixture.h"
#include "testsupport/TempDir.h"
#include "testsupport/ScopedSetting.h"

#include <cstdlib>
#include <fstream>
#include <optional>

namespace quenta::test {
namespace {

// Starts the hardware layer against a fake controller and compares the whole exchange with one put
// together here from the expected commands and answers. The loop takes each row of the case table,
// writes its patch file, points the two settings at that file and at the controller, runs the
// start and checks status, transcript, log and custom data. Starts that run to the end share one
// builder, and those that stop early have shorter transcripts. A second test covers repeated
// starts and stops.
constexpr unsigned kInitial = 115200;
constexpr unsigned kTarget = 3000000;
// Two zero bytes, then the speed as a little-endian 32-bit number: 3000000 is 0x002DC6C0, so C0 C6
// 2D 00. It has to agree with kTarget.
const Bytes kBaudParams{0x00, 0x00, 0xC0, 0xC6, 0x2D, 0x00};
constexpr uint16_t kOpReset = 0x0C03;
constexpr uint16_t kOpBaud = 0xFC18;
constexpr uint16_t kOpMinidriver = 0xFC2E;
constexpr uint16_t kOpWriteBdAddr = 0xFC01;
constexpr uint16_t kOpReadFeatures = 0x1003;
constexpr uint16_t kOpWriteFeatures = 0xFC0B;
constexpr uint16_t kOpVerbose = 0xFC79;

struct PatchRecord {
    uint16_t opcode;
    Bytes params;
};

const std::vector<PatchRecord> kPatch = {{0xFC4C, {0x00, 0x00, 0x20, 0x00, 0xAA, 0xBB}},
                                         {0xFC4E, {0xFF, 0xFF, 0xFF, 0xFF}}};

// Lays a record out as opcode low byte first, one length byte, then the parameters, so the first
// of kPatch becomes 4C FC 06 00 00 20 00 AA BB. The length is cut to one byte: a record may hold
// at most 255 parameter bytes.
Bytes patchBytes(const std::vector<PatchRecord>& records)
{
    Bytes out;
    for (const PatchRecord& r : records) {
        out.push_back(static_cast<uint8_t>(r.opcode & 0xFF));
        out.push_back(static_cast<uint8_t>(r.opcode >> 8));
        out.push_back(static_cast<uint8_t>(r.params.size()));
        out.insert(out.end(), r.params.begin(), r.params.end());
    }
    return out;
}

// Adds a command and its answer at one speed; the default answer is a lone zero status byte. A
// command that gets no answer has to be pushed by hand, as fullBringUp does for ignored resets.
void exchange(std::vector<Line>& lines, unsigned speed, uint16_t opcode, const Bytes& params = {},
              const Bytes& answer = {0x00})
{
    lines.push_back({speed, '>', command(opcode, params)});
    lines.push_back({speed, '<', complete(opcode, answer)});
}

// The reset, the speed change and the start of the download, which every start that gets to the
// patch goes through.
std::vector<Line> upToPatch()
{
    std::vector<Line> lines;
    exchange(lines, kInitial, kOpReset);
    // The answer to the speed change is still expected at the old speed; only the command after it
    // goes at kTarget.
    exchange(lines, kInitial, kOpBaud, kBaudParams);
    return lines;
}

struct Expected {
    std::vector<PatchRecord> patch = kPatch;
    std::optional<Bytes> address;
    int ignoredResets = 0;
    bool versionFails = false;
};

// The reset and the speed change come twice, because after the patch records the line is back at
// 115200. The identity must be that of the controller under test, since its feature bytes appear
// in both the read answer and the write.
std::vector<Line> fullBringUp(const btcontroller::ControllerIdentity& identity, const Expected& e)
{
    std::vector<Line> lines = upToPatch();
    exchange(lines, kTarget, kOpMinidriver);
    for (const PatchRecord& r : e.patch) {
        exchange(lines, kTarget, r.opcode, r.params);
    }
    // An ignored reset leaves a command with no answer; with two of them the answered reset below
    // is the third attempt, which the case's log line names.
    for (int i = 0; i < e.ignoredResets; ++i) {
        lines.push_back({kInitial, '>', command(kOpReset)});
    }
    exchange(lines, kInitial, kOpReset);
    exchange(lines, kInitial, kOpBaud, kBaudParams);
    if (e.address) {
        exchange(lines, kTarget, kOpWriteBdAddr, *e.address);
    }
    Bytes features(identity.features.begin(), identity.features.end());
    Bytes featureAnswer{0x00};
    featureAnswer.insert(featureAnswer.end(), features.begin(), features.end());
    exchange(lines, kTarget, kOpReadFeatures, {}, featureAnswer);
    // Clears bit 1 of byte 5 and keeps the rest: 0xFF would be written back as 0xFD. The read
    // answer was copied before this, so it still shows the controller's own value.
    features[5] = static_cast<uint8_t>(features[5] & ~0x02);
    exchange(lines, kTarget, kOpWriteFeatures, features);
    exchange(lines, kTarget, kOpVerbose, {},
             e.versionFails ? Bytes{0x0C} : Bytes{0x00, 0x2D, 0x01, 0x10, 0x00, 0x42, 0x01});
    return lines;
}

// Missing still sets the path but writes no file, while Empty writes one of zero bytes; the first
// must fail the start, the second must not.
enum class PatchFile { Records, Empty, Missing, Overrun };

struct Case {
    const char* name;
    PatchFile patchFile;
    std::optional<Bytes> address;
    void (*faults)(btcontroller::FakeController&);
    QJSTATUS_t status;
    std::string (*transcript)(const btcontroller::ControllerIdentity&);
    const char* logLine;
    uint8_t customDataLength;
};

const Bytes kAddress{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// A missing patch expects an empty transcript: nothing may reach the line. An overrunning one
// stops after the speed change, before the download command. The custom data length 7 equals that
// of the version answer with its status byte; 0 goes with starts that get no such answer.
const Case kCases[] = {
    {"default", PatchFile::Records, std::nullopt, [](btcontroller::FakeController&) {}, QJSTATUS_OK,
     [](const btcontroller::ControllerIdentity& id) { return transcriptOf(fullBringUp(id, {})); },
     "UART device speed changed to 3000000", 7},
    {"with an address", PatchFile::Records, kAddress, [](btcontroller::FakeController&) {}, QJSTATUS_OK,
     [](const btcontroller::ControllerIdentity& id) {
         Expected e;
         e.address = kAddress;
         return transcriptOf(fullBringUp(id, e));
     },
     "UART device speed changed to 3000000", 7},
    {"empty patch", PatchFile::Empty, std::nullopt, [](btcontroller::FakeController&) {}, QJSTATUS_OK,
     [](const btcontroller::ControllerIdentity& id) {
         Expected e;
         e.patch.clear();
         return transcriptOf(fullBringUp(id, e));
     },
     "Patching Broadcom Bluetooth device, patch size 0 bytes.", 7},
    {"missing patch", PatchFile::Missing, std::nullopt, [](btcontroller::FakeController&) {}, QJSTATUS_ERROR,
     [](const btcontroller::ControllerIdentity&) { return std::string(); }, "No patch file found", 0},
    {"overrunning patch", PatchFile::Overrun, std::nullopt, [](btcontroller::FakeController&) {}, QJSTATUS_ERROR,
     [](const btcontroller::ControllerIdentity&) { return transcriptOf(upToPatch()); }, "Bad patch file.", 0},
    {"two ignored resets", PatchFile::Records, std::nullopt,
     [](btcontroller::FakeController& c) { c.ignoreResets(2, 1); }, QJSTATUS_OK,
     [](const btcontroller::ControllerIdentity& id) {
         Expected e;
         e.ignoredResets = 2;
         return transcriptOf(fullBringUp(id, e));
     },
     "HCI reset command completed on attempt 3", 7},
    {"failed baud change", PatchFile::Records, std::nullopt,
     [](btcontroller::FakeController& c) {
         btcontroller::Fault fault;
         fault.answer = btcontroller::Answer::Error;
         fault.status = 0x0C;
         c.setFault(kOpBaud, fault);
     },
     QJSTATUS_ERROR,
     [](const btcontroller::ControllerIdentity&) {
         std::vector<Line> lines;
         exchange(lines, kInitial, kOpReset);
         exchange(lines, kInitial, kOpBaud, kBaudParams, {0x0C});
         return transcriptOf(lines);
     },
     "Failed to change chip baud rate.", 0},
    {"failed version read", PatchFile::Records, std::nullopt,
     [](btcontroller::FakeController& c) {
         btcontroller::Fault fault;
         fault.answer = btcontroller::Answer::Error;
         fault.status = 0x0C;
         c.setFault(kOpVerbose, fault);
     },
     QJSTATUS_OK,
     [](const btcontroller::ControllerIdentity& id) {
         Expected e;
         e.versionFails = true;
         return transcriptOf(fullBringUp(id, e));
     },
     "Failed to read verbose version info.", 0},
};

class BringUp : public RuntimeFixture {};

TEST_F(BringUp, TranscriptsOfEachStart)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The log is shared by the whole loop; a line left by an earlier case could satisfy this
        // one's check.
        log_.clear();
        zorv::test::TempDir dir;
        btcontroller::FakeController controller;
        c.faults(controller);
        const std::string patchPath = dir.file("quenta.hcd");
        if (c.patchFile != PatchFile::Missing) {
            Bytes bytes = c.patchFile == PatchFile::Records ? patchBytes(kPatch) : Bytes{};
            if (c.patchFile == PatchFile::Overrun) {
                // A good record followed by a header that promises 10 parameter bytes with only 2
                // present. The good one must not be sent either, as the expected transcript ends
                // before the download.
                bytes = patchBytes({kPatch[0]});
                bytes.insert(bytes.end(), {0x4E, 0xFC, 0x0A, 0xFF, 0xFF});
            }
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the start reads it.
            std::ofstream(patchPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
        }
        const zorv::test::ScopedSetting port("QUENTA_UART_DEVICE", controller.devicePath().c_str());
        const zorv::test::ScopedSetting patch("QUENTA_PATCH_FILE", patchPath.c_str());
        const btcontroller::ControllerIdentity identity = controller.identity();
        const uint8_t* address = c.address ? c.address->data() : nullptr;

        const QJSTATUS_t status = runAgainst<QJSTATUS_t>(controller, [&] { return QJHWAL_Init(address); });

        EXPECT_EQ(status, c.status);
        EXPECT_EQ(controller.transcript(), c.transcript(identity));
        EXPECT_TRUE(logged(c.logLine));
        const uint8_t* data = nullptr;
        EXPECT_EQ(QJHWAL_GetCustomControllerData(&data), c.customDataLength);
        // A start left running would turn the next case's init into a mere count, with nothing on
        // its line.
        if (status == QJSTATUS_OK) {
            EXPECT_EQ(QJHWAL_DeInit(), QJSTATUS_OK);
        }
    }
}

TEST_F(BringUp, TheLayerIsCountedAndAPortlessConfigurationIsRefused)
{
    zorv::test::ScopedSettings paths;
    paths.set("QUENTA_UART_DEVICE", "");
    // The refused start must not count: the two stops at the end match the two successful starts
    // alone.
    EXPECT_EQ(QJHWAL_Init(nullptr), QJSTATUS_INVALID_PARAMETER);
    EXPECT_TRUE(logged("Can't open UART-Transport without specified port name and baudrate."));

    zorv::test::TempDir dir;
    btcontroller::FakeController controller;
    const std::string patchPath = dir.file("quenta.hcd");
    std::ofstream(patchPath, std::ios::binary);
    paths.set("QUENTA_UART_DEVICE", controller.devicePath());
    paths.set("QUENTA_PATCH_FILE", patchPath);
    ASSERT_EQ(QJHWAL_Init(nullptr), QJSTATUS_OK);
    const size_t commands = controller.commands().size();
    EXPECT_EQ(QJHWAL_Init(nullptr), QJSTATUS_OK);
    EXPECT_EQ(controller.commands().size(), commands) << "a second init only counts";
    EXPECT_EQ(QJHWAL_DeInit(), QJSTATUS_OK);
    EXPECT_THAT(log_, ::testing::Not(zorv::test::Logged("Deinitializing HWAL"))) << "the first of two stops does nothing";
    EXPECT_EQ(QJHWAL_DeInit(), QJSTATUS_OK);
    EXPECT_TRUE(logged("Deinitializing HWAL"));
}

} // namespace
} // namespace quenta::test
