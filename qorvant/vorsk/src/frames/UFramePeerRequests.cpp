// The requests that outside peers send to the USB device service as raw packets (diagnosis,
// test interface, power, media service, engineering menu), handled on the message frame.
#include "qorvant/vorsk/src/frames/UFrame.h"

#include "libmesquite/include/UsbMessages.h"
#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/lists/UListPortState.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/nodes/UNodeBlock.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/base/UPort.h"
#include "qorvant/vorsk/src/base/USetting.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace qlm::usb {

namespace {

constexpr unsigned char kDiagCmd = 0x83;
constexpr unsigned char kDiagSubCmd = 0x60;
constexpr int kDiagTestMs = 1000;
constexpr std::uint32_t kDiagNoResult = 255;

constexpr unsigned char kPowerCmd = 0x83;
constexpr unsigned char kPowerSubCmd = 0x91;
constexpr unsigned char kPowerStates = 1;
constexpr unsigned char kPowerClamps = 3;

constexpr unsigned char kMountCheck = 8;

std::uint8_t Byte(const char* data, unsigned int index)
{
    return static_cast<std::uint8_t>(data[index]);
}

template <typename T>
T ReadLe(const char* data, unsigned int offset)
{
    T value{};
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

// Copies a text field of the packet, reading only the bytes the packet holds.
template <std::size_t N>
void CopyPacketText(char (&field)[N], const char* data, unsigned int length, unsigned int offset)
{
    copyText(field, offset < length ? data + offset : nullptr, offset < length ? length - offset : 0);
}

} // namespace

void UFrame::HandleDiag(unsigned int length, char* data)
{
    if (data == nullptr || length < 5) {
        ULOG(kLogFailure, "wrong size(%d) or no str(%p)", length, static_cast<void*>(data));
        return;
    }
    if (!m_setting) {
        ULOG(kLogFailure, "setting is null");
        return;
    }
    const bool diag = Byte(data, 0) == kDiagCmd && Byte(data, 1) == kDiagSubCmd;
    const std::uint8_t service = Byte(data, 2);
    const std::uint8_t id1 = Byte(data, 3);
    const std::uint8_t id2 = Byte(data, 4);
    ULOG(kLogDetail, "subcmd:%x,%x rdid:%x,%x", Byte(data, 1), service, id1, id2);
    if (diag && service == 0x22 && id1 == 0x09 && id2 == 0x81 && length >= 9) {
        bool active[4];
        for (unsigned int i = 0; i < 4; ++i) {
            active[i] = (Byte(data, 5 + i) & 0x80) != 0;
        }
        ULOG(kLogNormal, "activiation for hub interface_1:%d interface_2:%d interface_3:%d interface_4:%d", active[0],
             active[1], active[2], active[3]);
        for (std::uint8_t port = 1; port <= 4; ++port) {
            m_setting->SetUsbAdaption(port, active[port - 1] ? USB_ADAPTION_ACTIVE : USB_ADAPTION_INACTIVE);
        }
    } else if (diag && service == 0x22 && id1 == 0x05 && id2 == 0x57 && length >= 7) {
        const int value = (Byte(data, 6) >> 6) & 0x03;
        ULOG(kLogNormal, "media usb configuration: %d", value);
        m_setting->SetUsbCoding(static_cast<E_USB_CODING>(value));
    } else if (diag && service == 0x31 && id1 == 0x80 && id2 == 0xAA && length >= 6 && Byte(data, 5) == 3) {
        RunDiagnosisTest();
    } else {
        ULOG(kLogNormal, "unknown diag packet cmd:%x subcmd:%x,%x rdid:%x,%x", Byte(data, 0), Byte(data, 1), service,
             id1, id2);
    }
}

void UFrame::RunDiagnosisTest()
{
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    if (UPort::m_hub_max_port.load() != 2) {
        ULOG(kLogNormal, "the zq hub doesn't exist.");
        m_notifier->SendDiagnosisTestResult(false);
        return;
    }
    const std::string attribute = UPaths::Sys() + UPort::GetBoardHostPath() + kStringZqHubDiag;
    if (!UFile::WriteNumber(attribute, 1)) {
        ULOG(kLogFailure, "error in diag start %s", std::strerror(errno));
        m_notifier->SendDiagnosisTestResult(false);
    } else {
        UClock::Get()->SleepMs(kDiagTestMs);
        // An attribute that cannot be read after the test is a failed test, not a clean result.
        const auto text = UString::GetInterfaceString(UPort::GetBoardHostPath(), kStringZqHubDiag);
        const std::uint32_t value = UString::GetInterfaceString2Value(UPort::GetBoardHostPath(), kStringZqHubDiag);
        ULOG(kLogNormal, "result is 0x%x", value);
        const bool ok = text.has_value() && value != kDiagNoResult;
        if (ok) {
            static constexpr std::uint8_t kOpenBit[4] = {0x80, 0x40, 0x20, 0x10};
            static constexpr std::uint8_t kShortBit[4] = {0x08, 0x04, 0x02, 0x01};
            for (std::uint8_t port = 1; port <= 4; ++port) {
                m_notifier->SendSocketOpenCircuit(port, (value & kOpenBit[port - 1]) == 0);
                m_notifier->SendSocketShortCircuit(port, (value & kShortBit[port - 1]) != 0);
            }
        }
        m_notifier->SendDiagnosisTestResult(ok);
    }
    if (!UFile::WriteNumber(attribute, 0)) {
        ULOG(kLogFailure, "error in diag stop %s", std::strerror(errno));
    }
}

void UFrame::HandleTestIface(unsigned int length, char* data)
{
    if (data == nullptr || length < 3) {
        ULOG(kLogFailure, "wrong size(%d) or no str(%p)", length, static_cast<void*>(data));
        return;
    }
    if (!m_notifier) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null ");
        return;
    }
    if (Byte(data, 0) != 0x02 || Byte(data, 1) != 0x31 || Byte(data, 2) != 0x02) {
        ULOG(kLogUnexpected, "unknown cmd");
        return;
    }
    const int extra = length > 3 ? Byte(data, 3) : -1;
    const int index = length > 4 ? Byte(data, 4) : -1;
    if (extra != kMountCheck || index < 0 || index > 2) {
        ULOG(kLogUnexpected, "unknown extra_cmd:%d port:%d", extra, index);
        return;
    }
    const auto testPort = static_cast<std::uint8_t>(index + 1);
    const std::shared_ptr<UNodeBlock> node = m_lists->FindTestMountedBlockNode(testPort);
    ULOG(kLogNormal, "usb%d mount check node:%p", testPort, static_cast<void*>(node.get()));
    const std::string path = node ? node->GetMountPath() : std::string();
    m_notifier->SendMountCheckResult(node != nullptr, node ? path.c_str() : nullptr);
}

void UFrame::HandlePower(unsigned int length, char* data)
{
    if (data == nullptr || length < 3 || !m_list_port_state) {
        ULOG(kLogFailure, "wrong size(%d) or no str(%p) or m_list_port_state(%p) or common_pkt(%p)", length,
             static_cast<void*>(data), static_cast<void*>(m_list_port_state.get()), nullptr);
        return;
    }
    const bool power = Byte(data, 0) == kPowerCmd && Byte(data, 1) == kPowerSubCmd && length >= 7;
    if (power && Byte(data, 2) == kPowerStates) {
        ULOG(kLogNormal, "hmi_power_state:%d hmi_power_event:%d mmi_power_state:%d mmi_power_event:%d", Byte(data, 3),
             Byte(data, 4), Byte(data, 5), Byte(data, 6));
    } else if (power && Byte(data, 2) == kPowerClamps) {
        ULOG(kLogNormal, "clamp 15:%d 50:%d S:%d X:%d", Byte(data, 3), Byte(data, 4), Byte(data, 5), Byte(data, 6));
    } else {
        ULOG(kLogDetail, "unknown packet cmd:%x subcmd:%x,%x", Byte(data, 0), Byte(data, 1), Byte(data, 2));
    }
}

void UFrame::HandleMedia(unsigned int length, char* data)
{
    if (data == nullptr || length < 20) {
        ULOG(kLogFailure, "wrong size(%d) or no str(%p)", length, static_cast<void*>(data));
        return;
    }
    if (!m_list_port_state) {
        ULOG(kLogFailure, "list_port_state is null");
        return;
    }
    const auto cmd = ReadLe<std::int32_t>(data, 4);
    const auto devType = ReadLe<std::int32_t>(data, 12);
    const std::uint8_t port = Byte(data, 16);
    if (cmd == E_CMD_SEARCH_PHONE) {
        ULOG(kLogNormal, "SEARCH_PHONE dev_type:%d port:%d", devType, port);
        SearchBothPorts(1);
    } else if (cmd == E_CMD_RESET_MODE) {
        UMsgChMode request = makeMsg<UMsgChMode>(MSG_ORIGIN_KFRAME, MSGID_USB_CHMODE_RESET);
        request.port = port;
        request.devType = devType;
        request.vendorId = length >= 22 ? ReadLe<std::uint16_t>(data, 20) : 0;
        request.productId = length >= 24 ? ReadLe<std::uint16_t>(data, 22) : 0;
        CopyPacketText(request.serial, data, length, 24);
        CopyPacketText(request.devPath, data, length, 88);
        ULOG(kLogNormal, "RESETMODE dev_type:%d port:%d vid:%d pid:%d serial:%s dev_path:%s", devType, port,
             request.vendorId, request.productId, request.serial, request.devPath);
        m_list_port_state->ProcessIapResetMode(&request);
    } else {
        ULOG(kLogNormal, "unknown cmd:%d", cmd & 0xFF);
    }
}

void UFrame::HandleXPM(unsigned int length, char* data)
{
    if (length == 0 || data == nullptr || !m_list_port_state || !m_setting) {
        ULOG(kLogFailure, "wrong size(%d) or no str(%p) or m_list_port_state(%p) or m_setting(%p)", length,
             static_cast<void*>(data), static_cast<void*>(m_list_port_state.get()), static_cast<void*>(m_setting.get()));
        return;
    }
    const std::string_view text(data, length);
    if (text.find("shm_usb_cert_persist") != std::string_view::npos) {
        m_setting->UpdateUsbCertPersist();
        return;
    }
    if (text.find("shm_usb_cert") == std::string_view::npos) {
        const std::string shown(text.substr(0, std::min<std::size_t>(text.find('\0'), text.size())));
        ULOG(kLogUnexpected, "unknown str:%s", shown.c_str());
        return;
    }
    const StShmUsbCert before = m_setting->GetUsbCert();
    m_setting->UpdateUsbCert();
    const StShmUsbCert after = m_setting->GetUsbCert();
    ULOG(kLogNormal, "test_force_enable1:%d>%d test_force_enable2:%d>%d device_mode1:%d>%d device_mode2:%d>%d",
         before.test_force_enable1, after.test_force_enable1, before.test_force_enable2, after.test_force_enable2,
         before.device_mode1, after.device_mode1, before.device_mode2, after.device_mode2);
    // Only a switch between 0 and 1 is a request; any other pair of values is left alone.
    const auto switched = [](std::int32_t from, std::int32_t to, bool& on) {
        if (from == 0 && to == 1) {
            on = true;
            return true;
        }
        if (from == 1 && to == 0) {
            on = false;
            return true;
        }
        return false;
    };
    bool on = false;
    if (switched(before.test_force_enable1, after.test_force_enable1, on)) {
        m_list_port_state->ProcessSignalQualityTest(1, on);
    }
    if (switched(before.test_force_enable2, after.test_force_enable2, on)) {
        m_list_port_state->ProcessSignalQualityTest(2, on);
    }
    if (switched(before.device_mode1, after.device_mode1, on)) {
        m_list_port_state->ProcessHubMode(1, on ? HUB_MODE_DEVICE : HUB_MODE_HOST);
    }
    if (switched(before.device_mode2, after.device_mode2, on)) {
        m_list_port_state->ProcessHubMode(2, on ? HUB_MODE_DEVICE : HUB_MODE_HOST);
    }
}

} // namespace qlm::usb
