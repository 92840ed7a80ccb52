// Pins what every event does in every state of a port: the state it leads to, what reaches the
// daemon and the peers, and the log lines on the way, against the committed trace.
//
// The trace (PortTransitions.trace) was recorded from the state machine as it was before it
// became a table. Where a change of behaviour is meant, record it again with
// VORSK_TRACE_OUT=<file> and read the difference before committing it.
#include "qorvant/vorsk/tests/PortFixture.h"

#include "platform/plumex/LogCapture.h"
#include "testsupport/IsolatedCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

namespace qlm::usb::test {
namespace {

using State = UPortState::E_CON_STATE;

// A phone on its own head-unit port, as the tree announced it.
struct Phone {
    // Opens each trace line of this phone, so renaming it changes the recorded trace.
    const char* name;
    std::uint16_t vid;
    std::uint16_t pid;
    E_DEV_TYPE type;
    unsigned char port;
    // Empty until the test attaches the phone. It goes into node and mode-change messages and is
    // the text the test later swaps for a placeholder.
    std::string devPath;
};

// cell() plays one event on a fresh port forced into one state and returns a single line. trace()
// calls it for each state and event of one phone, and the test compares the joined lines of the
// phones with the file.
class PortTransitionTest : public PortFixture {
protected:
    // The product id is a parameter of its own, so that an event can announce the same vendor,
    // port and path under another product. The serial must not be null, since its length is taken
    // with strlen.
    UMsgNode node(const Phone& phone, E_MSGID id, std::uint16_t pid, const char* serial) const
    {
        UMsgNode msg = makeMsg<UMsgNode>(MSG_ORIGIN_UEVENT, id);
        msg.port = phone.port;
        msg.devType = phone.type;
        msg.vendorId = phone.vid;
        msg.productId = pid;
        msg.speed = 480;
        copyText(msg.serial, serial, std::strlen(serial));
        copyText(msg.devPath, phone.devPath.c_str(), phone.devPath.size());
        return msg;
    }
    static UMsgPort portMsg(const Phone& phone, E_MSGID id)
    {
        UMsgPort msg = makeMsg<UMsgPort>(MSG_ORIGIN_UEVENT, id);
        msg.port = phone.port;
        return msg;
    }
    UMsgChMode mode(const Phone& phone, E_MSGID id) const
    {
        // The serial is the one cell() gives the attached node, so the request names the device
        // the port already holds.
        UMsgChMode msg = request(id, phone.devPath, phone.vid, phone.pid, "SERIAL", "dev-1");
        msg.port = phone.port;
        return msg;
    }

    // One line: the event in the state, and what came of it.
    std::string cell(const Phone& phone, State from, const std::string& event,
                     const std::function<void(UPortState&)>& act)
    {
        // The list is a singleton and outlives the port, so items left by the previous cell would
        // otherwise carry over into this one.
        USingleton<UListItem>::GetInstance()->DeleteAllItems();
        auto port = std::make_unique<UPortState>(phone.port, mNotifier.get());
        // The port first learns of a real device, so that handlers which look at the node find
        // one. The state is forced only after that, because the steps before it could move the
        // port on their own.
        UMsgNode attached = node(phone, MSGID_USB_NODE_ADD, phone.pid, "SERIAL");
        port->UpdateNode(&attached);
        port->CheckCapability();
        port->SetState(from);
        // Drops what the setup queued; without this those messages would be printed as the event's
        // own.
        takeTarq();
        // The output keeps its messages from cell to cell, so only those past this mark belong to
        // the event.
        const std::size_t sentBefore = mOutput->sentCount();
        std::ostringstream line;
        {
            // The capture starts after the setup, so log lines from attaching the phone stay out
            // of the trace.
            plumex::LogCapture log;
            act(*port);
            line << phone.name << ' ' << UPortState::kStateName[from] << ' ' << event << " -> "
                 << UPortState::kStateName[port->GetState()] << " tarq[";
            for (const std::uint32_t id : ids(takeTarq())) {
                line << ' ' << id;
            }
            line << " ] sent[";
            // Each message shows its ids, then a colon and its size in bytes: ids 3 and 4 with 12
            // bytes print as " 3 4:12". The content itself is not compared, only its length.
            for (const Sent& sent : mOutput->sentFrom(sentBefore)) {
                for (const unsigned short id : sent.ids) {
                    line << ' ' << id;
                }
                line << ':' << sent.bytes.size();
            }
            line << " ] |";
            for (std::string text : log.texts()) {
                // A cell must stay on one line, because the trace is read back with getline. The
                // newline becomes a backslash and an n, so the search can resume at the same
                // position without finding it again.
                for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
                    text.replace(at, 1, "\\n");
                }
                line << ' ' << text << " /";
            }
        }
        // Undoes the disconnect made by the "-gone" events, so the next cell starts with the port
        // connected.
        setPortConnected(true);
        return line.str();
    }

    std::vector<std::string> trace(const Phone& phone)
    {
        using Event = std::pair<const char*, std::function<void(UPortState&)>>;
        // The order here is the order of the lines in the trace: adding or moving an event shifts
        // the lines after it for each state and phone. The messages are locals of the lambdas and
        // live only as long as the handler call.
        const std::vector<Event> events = {
            {"usb-add", [&](UPortState& p) { auto m = node(phone, MSGID_USB_NODE_ADD, phone.pid, "SERIAL");
                                             p.ProcessUsbAddMsg(&m); }},
            {"usb-add-accessory", [&](UPortState& p) { auto m = node(phone, MSGID_USB_NODE_ADD, kAccessory, "SERIAL");
                                                       // Same vendor, port, path and serial as the attached
                                                       // phone, but with the accessory product id.
                                                       p.ProcessUsbAddMsg(&m); }},
            {"usb-add-other", [&](UPortState& p) { auto m = node(phone, MSGID_USB_NODE_ADD, phone.pid, "OTHER");
                                                   // The same product on the same port with a different
                                                   // serial.
                                                   p.ProcessUsbAddMsg(&m); }},
            {"usb-remove", [&](UPortState& p) { auto m = node(phone, MSGID_USB_NODE_REMOVE, phone.pid, "SERIAL");
                                                p.ProcessUsbRemoveMsg(&m); }},
            {"enum-timeout", [&](UPortState& p) { auto m = portMsg(phone, MSGID_USB_ENUM_TIMEOUT);
                                                  p.ProcessEnumTimeoutMsg(&m); }},
            {"enum-timeout-gone", [&](UPortState& p) { setPortConnected(false);
                                                       // The port is disconnected before the handler runs,
                                                       // so the timeout finds it that way.
                                                       auto m = portMsg(phone, MSGID_USB_ENUM_TIMEOUT);
                                                       p.ProcessEnumTimeoutMsg(&m); }},
            {"mode-timeout", [&](UPortState& p) { auto m = portMsg(phone, MSGID_USB_MODE_TIMEOUT);
                                                  p.ProcessModeTimeoutMsg(&m); }},
            {"mode-timeout-gone", [&](UPortState& p) { setPortConnected(false);
                                                       auto m = portMsg(phone, MSGID_USB_MODE_TIMEOUT);
                                                       p.ProcessModeTimeoutMsg(&m); }},
            {"cp-enum-timeout", [&](UPortState& p) { auto m = portMsg(phone, MSGID_USB_CP_ENUM_TIMEOUT);
                                                     p.ProcessCpEnumTimeoutMsg(&m); }},
            {"cp-enum-timeout-gone", [&](UPortState& p) { setPortConnected(false);
                                                          auto m = portMsg(phone, MSGID_USB_CP_ENUM_TIMEOUT);
                                                          p.ProcessCpEnumTimeoutMsg(&m); }},
            {"reset", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_RESET); p.ProcessResetMode(&m); }},
            {"iap-reset", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_CP);
                                               // Carries the same message id as "cp"; only the
                                               // handler differs.
                                               p.ProcessIapResetMode(&m); }},
            {"aa", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_AA); p.ProcessAAMode(&m); }},
            {"ml", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_ML); p.ProcessMLMode(&m); }},
            {"cp", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_CP); p.ProcessCPMode(&m); }},
            {"acl", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_ACL); p.ProcessACLMode(&m); }},
            {"icl", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_ICL); p.ProcessICLMode(&m); }},
            {"hc", [&](UPortState& p) { auto m = mode(phone, MSGID_USB_CHMODE_HC); p.ProcessHCMode(&m); }},
            {"hid-add", [&](UPortState& p) { auto m = portMsg(phone, MSGID_USB_HID_ADD); p.ProcessHidAddMsg(&m); }},
            {"tty-add", [&](UPortState& p) { p.ProcessTtyAddMsg(); }},
            {"tty-remove", [&](UPortState& p) { p.ProcessTtyRemoveMsg(); }},
            {"tty-change", [&](UPortState& p) { p.ProcessTtyChangeMsg(); }},
            {"udc-change", [&](UPortState& p) { p.ProcessUdcChangeMsg(); }},
            {"search", [&](UPortState& p) { UMsgSearch m = makeMsg<UMsgSearch>(MSG_ORIGIN_TARQ, MSGID_USB_SEARCH);
                                            // Unlike the other messages, this one has the TARQ
                                            // origin and names no port.
                                            p.ProcessSearch(&m); }},
            {"carplay-capa", [&](UPortState& p) { auto m = portMsg(phone, MSGID_USB_CARPLAY_CAPA);
                                                  p.ProcessCarplayCapaMsg(&m); }},
            {"hub-mode", [&](UPortState& p) { p.ProcessHubMode(static_cast<E_HUB_MODE>(1)); }},
        };
        std::vector<std::string> lines;
        for (int from = UPortState::STATE_DETACH; from < UPortState::STATE_MAX; ++from) {
            for (const Event& event : events) {
                lines.push_back(cell(phone, static_cast<State>(from), event.first, event.second));
            }
        }
        return lines;
    }
};

// The port machines run on the service's process-wide singletons (see PortStateTest).
ZORV_ISOLATED_CASES("PortTransitionTest.*");

TEST_F(PortTransitionTest, EveryEventInEveryStateDoesWhatItDid)
{
    const bool carplay = true;
    // The pixel answers request 51 with version 2, so it counts as a phone that speaks the
    // accessory protocol. The huawei gets no script here.
    scripted(kGoogle, kPixel, 1).answer = aoaPhone;
    scriptedIphone(3, &carplay);
    std::vector<Phone> phones = {
        {"pixel", kGoogle, kPixel, E_DEV_TYPE_ANDROID, 1, ""},
        {"huawei", kHuawei, kHuaweiPhone, E_DEV_TYPE_ANDROID, 2, ""},
        {"iphone", kApple, kIphone, E_DEV_TYPE_APPLE, 3, ""},
    };
    // The paths exist only once the phones are attached, and trace() copies them into its
    // messages, so this must come before the loop below.
    phones[0].devPath = attachAndroid("1", kGoogle, kPixel, "SERIAL");
    phones[1].devPath = attachAndroid("2", kHuawei, kHuaweiPhone, "SERIAL");
    phones[2].devPath = attachApple("3", "SERIAL");
    // The tree's paths and the temporary folders (wherever TMPDIR puts them) differ between runs;
    // the trace names them.
    const std::regex temporary("[^ :]*zorv-test\\.[A-Za-z0-9]+(/tmp\\.[A-Za-z0-9]+)?");
    std::vector<std::string> lines;
    for (const Phone& phone : phones) {
        for (std::string line : trace(phone)) {
            // Replaces each occurrence of the path. An empty path would match at position 0
            // forever, hence the check for it.
            for (std::size_t at = line.find(phone.devPath); !phone.devPath.empty() && at != std::string::npos;
                 at = line.find(phone.devPath)) {
                line.replace(at, phone.devPath.size(), "<devpath>");
            }
            // std::regex is slow under the sanitizers: only lines that name a folder go through it.
            lines.push_back(line.find("zorv-test.") == std::string::npos ? line
                                                                          : std::regex_replace(line, temporary, "<tmp>"));
        }
    }

    // Written before the comparison, so a complete new trace is saved even when the run then fails
    // against the committed one. Placeholders are already in place at this point.
    if (const char* out = std::getenv("VORSK_TRACE_OUT")) {
        std::ofstream file(out);
        for (const std::string& line : lines) {
            file << line << '\n';
        }
    }
    std::ifstream file(VORSK_TESTS_DIR "/PortTransitions.trace");
    ASSERT_TRUE(file) << "no trace at " << VORSK_TESTS_DIR "/PortTransitions.trace";
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);) {
        expected.push_back(line);
    }
    // Stops the test on a different line count, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Goes on after a mismatch, so one run lists every changed cell. The number printed counts
        // from 1, like the lines of the trace file.
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
}

} // namespace
} // namespace qlm::usb::test
