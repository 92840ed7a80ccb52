// The USB road end to end with the daemon running as a program: a recorded phone attach enters
// the USB device service inside the daemon, reaches the daemon's USB handler and the
// discovered list; a connect request makes the daemon ask the service for a mode change, the
// phone answers the exact control transfers, returns in the new mode, and the result comes back
// to the handler, which goes on to the session. The test plays the kernel (sysfs tree and
// uevents), and over jorn the Bluetooth application, the projection service and the technology
// services (the Android Auto core registers over D-Bus: UsbRoadsCoreMain.cpp); the phone itself
// is played inside the daemon build (UsbRoadsDaemonMain.cpp).
#include "common/DeviceEnums.h"
#include "common/IpcPeerId.h"
#include "common/VynPackets.h"
#include "libmesquite/include/BtWifiPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "platform/jorn/testing/JornPeer.h"
#include "qorvant/vorsk/src/UDevAccessor.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/tests/RecordedUsb.h"
#include "qorvant/vorsk/tests/VorskTest.h"
#include "tarq/frame/QlmLibShm.h"
#include "tarq/frame/tests/PeerPackets.h"
#include "tarq/frame/tests/UsbRoadsBoot.h"
#include "tarq/frame/tests/UsbRoadsPhone.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/IsolatedCases.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace qlm::usb::test;
using namespace usbroads;
using jorn::test::Peer;
using tarq::test::nextFromDaemon;
using tarq::test::peerPacket;
using zorv::test::ChildProcess;

constexpr auto kLimit = zorv::test::kEventLimit;
const char* const kSerial = "PIXEL1";
// The accessory protocol query: at the attach and again before a switch.
const Transfer kProtocolQuery{0xC0, 51, 0, 0, "", 0};

class UsbRoadsTest : public VorskTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bluetooth.isOpen());
        ASSERT_TRUE(projection.isOpen());
        std::ofstream(zorv::test::isolatedSettings().bootKpiFile) << "";
        // The head unit's hub has its ports connected; the accessory serial is drawn from here.
        writeSys(kHost + "/zq_hub_port_status", "1\n");
        std::ofstream(mRoot.file("random"), std::ios::binary) << std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
        mSettings.set("VORSK_RANDOM", mRoot.file("random"));

        ueventPath = mRoot.file("uevents");
        tarq = std::make_unique<ChildProcess>(TARQ_USB_ROADS_PROGRAM, std::vector<std::string>{ueventPath},
                                              std::vector<std::string>{"PLUMEX_LOG_LEVEL=debug"});
        bootWithPeers(bluetooth, projection, *tarq);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(zorv::test::waitFor([&] { return std::filesystem::exists(ueventPath); }, kLimit))
            << tarq->output();
    }

    // Hands one uevent to the daemon as the kernel would.
    void kernelSends(const std::string& datagram)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(ueventPath.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, ueventPath.c_str(), ueventPath.size());
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(sent, static_cast<ssize_t>(datagram.size())) << std::strerror(error);
    }

    // The device and its interfaces arrive, each with its sysfs attributes and its uevent.
    std::string attach(std::uint16_t pid, const std::vector<std::string>& interfaceTexts)
    {
        const SysWriter write = sysWriter();
        const RecordedUsb device = recordDevice(write, std::to_string(kPhonePort), kGoogle, pid,
                                                static_cast<int>(interfaceTexts.size()), "Pixel", kSerial);
        kernelSends(device.uevent);
        for (std::size_t number = 0; number < interfaceTexts.size(); ++number) {
            kernelSends(recordInterface(write, device.path, kGoogle, pid, static_cast<int>(number), "ff", 2,
                                        interfaceTexts[number])
                            .uevent);
        }
        return device.path;
    }

    // The discovered record of the phone, once the daemon published it.
    std::optional<DEVICE> discoveredPhone()
    {
        std::optional<DEVICE> found;
        zorv::test::waitFor(
            [&] {
                QlmLibShm reader;
                std::list<DEVICE> devices;
                if (!reader.initialize("UsbRoadsTest") || !reader.readDiscoverdData(devices)) {
                    return false;
                }
                for (const DEVICE& device : devices) {
                    if (std::string(device.mAttribute[ATTR_SERIAL]) == kSerial) {
                        found = device;
                    }
                }
                return found.has_value();
            },
            kLimit);
        return found;
    }

    // The phone attaches: the service asks it for its accessory protocol and reports it; the
    // USB handler puts it into the discovered list. Its device id; empty on failure.
    std::string attachPhone(const std::string& technology)
    {
        phonePath = attach(kPhone, {""});
        EXPECT_TRUE(tarq->waitForLine(transferLine(kGoogle, kPhone, kProtocolQuery), kLimit)) << tarq->output();
        EXPECT_TRUE(tarq->waitForLine("[HD_U][onDetectorNotice] _detectType:0(DETECT_ADD), _technology:" + technology +
                                          ", _usbInfo.serial:" + kSerial,
                                      kLimit))
            << tarq->output();
        const std::optional<DEVICE> discovered = discoveredPhone();
        EXPECT_TRUE(discovered) << tarq->output();
        return discovered ? std::string(discovered->mAttribute[ATTR_UNIQUE_ID]) : std::string();
    }

    // The projection service asks for a technology on the phone.
    void projectionConnects(const std::string& deviceId, std::uint8_t serviceType)
    {
        qlm::QlmBraxConnection connect{};
        std::strncpy(connect.mDeviceId, deviceId.c_str(), sizeof connect.mDeviceId - 1);
        connect.mServiceType = serviceType;
        connect.mType = 0;
        ASSERT_TRUE(projection.send(IPC_PEER_QLM, peerPacket(qlm::E_CONNECTION, connect)));
    }

    // Every control transfer the phone got is, after the query of the attach, the query again,
    // the accessory identity and the start, in this order.
    void expectAccessorySwitch(const std::vector<std::string>& identity)
    {
        std::vector<Transfer> expected{kProtocolQuery, kProtocolQuery};
        for (std::size_t index = 0; index < identity.size(); ++index) {
            expected.push_back(Transfer{0x40, 52, 0, static_cast<std::uint16_t>(index), identity[index] + '\0', 0});
        }
        expected.push_back(Transfer{0x40, 53, 0, 0, "", 0});
        std::vector<std::string> expectedLines;
        for (const Transfer& transfer : expected) {
            expectedLines.push_back(transferLine(kGoogle, kPhone, transfer));
        }
        ASSERT_TRUE(tarq->waitForLine(expectedLines.back(), kLimit)) << tarq->output();
        std::vector<std::string> transfers;
        for (const std::string& line : tarq->lines()) {
            if (line.rfind(kTransferLinePrefix, 0) == 0) {
                transfers.push_back(line);
            }
        }
        EXPECT_EQ(transfers, expectedLines) << tarq->output();
    }

    // The phone leaves and comes back in accessory mode with the same serial, as device 9 on bus 1.
    void phoneReturnsAsAccessory(const std::vector<std::string>& interfaceTexts)
    {
        for (const std::string& datagram : removalOf(phonePath, 1)) {
            kernelSends(datagram);
        }
        writeSys(phonePath + "/busnum", "1\n");
        writeSys(phonePath + "/devnum", "9\n");
        attach(kAccessory, interfaceTexts);
    }

    // The result is the USB handler's, success (0), and the handler goes on to the session: the
    // technology's service is asked to connect the phone.
    void expectResultAndSession(int request, const std::string& deviceId, Peer& service, int pontiloTechnology,
                                const char* interfaceName)
    {
        EXPECT_TRUE(tarq->waitForLine("[HD_U][onInformResult] _request:" + std::to_string(request) +
                                          ", _deviceId:" + deviceId + ", _result:0",
                                      kLimit))
            << tarq->output();
        const auto session = nextFromDaemon(service, qlm::eSERVICE_REQUEST_PONTILO_CONNECT);
        ASSERT_TRUE(session) << tarq->output();
        qlm::PontiloConnectRequestPacket connect{};
        ASSERT_EQ(session->size(), sizeof connect);
        std::memcpy(&connect, session->data(), sizeof connect);
        EXPECT_EQ(std::string(connect.deviceId), deviceId);
        EXPECT_EQ(connect.serviceType, pontiloTechnology);
        EXPECT_STREQ(connect.interfaceName, interfaceName);
        EXPECT_EQ(tarq->countLines("[HD_U][onInformResult]"), 1u) << "one mode change, one result";
    }

    static void serviceReady(Peer& service)
    {
        const std::int32_t ready = qlm::PONTILO_HMI_READY;
        ASSERT_TRUE(service.send(IPC_PEER_QLM, std::string(reinterpret_cast<const char*>(&ready), sizeof ready)));
    }

    zorv::test::PrivateDbus bus;
    Peer bluetooth{8};
    Peer projection{40};
    std::string ueventPath;
    std::string phonePath;
    std::unique_ptr<ChildProcess> tarq;
};

// Its cases need a process of their own: each starts the daemon on this process's data
// directory, boot-marker file and shared-memory names, which an earlier case's daemon leaves
// filled; a case meets them as a first start does.
ZORV_ISOLATED_CASES("UsbRoadsTest.*");

TEST_F(UsbRoadsTest, AttachedPhoneIsSwitchedToCarLifeAndTheResultReachesTheUsbHandler)
{
    // The CarLife service is up: it registers as CarLife core and application.
    Peer carLife(IPC_PEER_CARLIFE);
    ASSERT_TRUE(carLife.isOpen());
    serviceReady(carLife);
    ASSERT_TRUE(tarq->waitForLine("[ADRX] registerMe() _type:104, _name:CarlifeApp", kLimit)) << tarq->output();

    const std::string deviceId = attachPhone("11(CL.A.WD)");
    ASSERT_FALSE(deviceId.empty());
    projectionConnects(deviceId, qlm::E_CONNECTION_SERVICETYPE_CL);
    // The user allows location, then the microphone, as the projection service asks.
    for (const auto type : {qlm::E_PERM_TYPE_LOCATION, qlm::E_PERM_TYPE_MICROPHONE}) {
        const auto popup = nextFromDaemon(projection, qlm::E_APPLY_PERMISSION);
        ASSERT_TRUE(popup) << tarq->output();
        qlm::VynPacket<qlm::QlmBraxPermissionRequest> asked{};
        ASSERT_EQ(popup->size(), sizeof asked);
        std::memcpy(&asked, popup->data(), sizeof asked);
        EXPECT_EQ(asked.payload.mService, qlm::E_PERM_SERVICE_CARLIFE);
        EXPECT_EQ(asked.payload.mType, type);
        const qlm::QlmBraxApplyPermission allowed{asked.payload.mService, asked.payload.mType, 1, 1, 1};
        ASSERT_TRUE(projection.send(IPC_PEER_QLM, peerPacket(qlm::E_APPLY_PERMISSION, allowed)));
    }

    using Accessor = qlm::usb::UDevAccessor;
    expectAccessorySwitch({Accessor::kCarLifeAccessoryManufacturerName, Accessor::kCarLifeAccessoryModelName,
                           Accessor::kCarLifeAccessoryDescription, Accessor::kCarLifeAccessoryVersion,
                           Accessor::kCarLifeAccessoryURI, Accessor::kCarLifeAccessorySerialNumber});

    // Back in accessory mode: the CarLife service is told where the phone is.
    phoneReturnsAsAccessory({""});
    const auto where = nextFromDaemon(carLife, qlm::usb::kCarLifeUsbInfoMsgId);
    ASSERT_TRUE(where) << tarq->output();
    const auto info = recordFrom<qlm::usb::UCarLifeUsbInfo>(*where);
    EXPECT_EQ(info.busNumber, 1);
    EXPECT_EQ(info.deviceNumber, 9);
    EXPECT_EQ(info.port, kPhonePort);

    // CarLife Android is request 3; its session runs over the phone's USB network link.
    expectResultAndSession(3, deviceId, carLife, qlm::ePONTILO_TECH_CARLIFE_ANDROID_WIRED, "usb0");
}

TEST_F(UsbRoadsTest, AttachedPhoneIsSwitchedToAndroidAutoAndTheResultReachesTheUsbHandler)
{
    // The Android Auto service is up (its application over IPC, its core over D-Bus).
    Peer androidAuto(IPC_PEER_ANDROIDAUTO);
    ASSERT_TRUE(androidAuto.isOpen());
    serviceReady(androidAuto);
    ASSERT_TRUE(tarq->waitForLine("[ADRX] registerMe() _type:102, _name:AndroidAutoApp", kLimit)) << tarq->output();
    ChildProcess core(TARQ_USB_ROADS_CORE_PROGRAM);
    ASSERT_TRUE(core.waitForLine("core ready 1", kLimit)) << core.output() << tarq->output();

    const std::string deviceId = attachPhone("11(CL.A.WD)");
    ASSERT_FALSE(deviceId.empty());
    projectionConnects(deviceId, qlm::E_CONNECTION_SERVICETYPE_AA);

    using Accessor = qlm::usb::UDevAccessor;
    expectAccessorySwitch({Accessor::kAccessoryManufacturerName, Accessor::kAccessoryModelName,
                           Accessor::kAccessoryDescription, Accessor::kAccessoryVersion, Accessor::kAccessoryURI,
                           "0123456789ABCDEF"});
    phoneReturnsAsAccessory({"Android Accessory Interface", "ADB Interface"});

    // Android Auto is request 0; its session needs no network interface.
    expectResultAndSession(0, deviceId, androidAuto, qlm::ePONTILO_TECH_ANDROIDAUTO_WIRED, "");
}

} // namespace

