// Where each message goes: by its id, and for some ids by the sender's application mode or the
// connection path in its header. Messages are forwarded whole and unchanged.
#include "libwhorl/Sources/Receiver.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"

#include <cerrno>
#include <cstring>

namespace whorl {

namespace {

bool inRange(uint32_t cmd, uint32_t first, uint32_t last)
{
    return cmd >= first && cmd <= last;
}

} // namespace

void Receiver::logRoutingFailure(int line)
{
    IAP2_LOGW("function[%s], line[%d] error[%d][%s]", "handleClientCommand", line, errno, strerror(errno));
    errno = 0;
}

bool Receiver::sendTo(int target, const uint8_t* data, uint32_t length, int& status)
{
    mForwarder->sendMsg(target, data, length, &status);
    if (status != 0) {
        logRoutingFailure(__LINE__);
        return false;
    }
    return true;
}

void Receiver::sendToDeviceAtPath(int32_t path, const uint8_t* data, uint32_t length, int& status,
                                  const char* notSentLine, AfterLookup afterLookup)
{
    const int device = mClientManager->findDevicePath(DEVICE_TYPE, path, &status);
    if (afterLookup != nullptr) {
        afterLookup(path, device);
    }
    if (status != 0) {
        logRoutingFailure(__LINE__);
        return;
    }
    if (device <= 0) {
        if (notSentLine != nullptr) {
            IAP2_LOGI("%s", notSentLine);
        }
        return;
    }
    sendTo(device, data, length, status);
}

bool Receiver::sendToPairedPeer(int fd, const uint8_t* data, uint32_t length, int& status)
{
    const int peer = mClientManager->findDestination(fd, nullptr);
    if (peer <= 0) {
        return false;
    }
    sendTo(peer, data, length, status);
    return true;
}

void Receiver::sendToAllApplications(const uint8_t* data, uint32_t length, int& status)
{
    mForwarder->broadcastMsg(APPLICATION_TYPE, data, length, &status);
    if (status != 0) {
        logRoutingFailure(__LINE__);
    }
}

int Receiver::handleClientCommand(int fd, uint32_t cmd, iAp2AppPrivate appPrivate, int32_t devicePath,
                                  const uint8_t* data, uint32_t length)
{
    int status = 0;
    const int32_t appMode = appPrivate.appMode;
    const bool logged = cmd != _beforecmd;
    if (!logged) {
        if (mCmdRepeatCount == UINT32_MAX) {
            IAP2_LOGE("overflow");
        } else {
            ++mCmdRepeatCount;
        }
    } else {
        IAP2_LOGI("handleClientCommand fd : %d, cmd : %u, _beforecmd: %d[%d], path : [%s], AppMode : %d", fd, cmd,
                  static_cast<int>(_beforecmd), static_cast<int>(mCmdRepeatCount), routerPathName(devicePath), appMode);
    }

    if (cmd <= 11000 || cmd == 12000 || cmd == 21000 || cmd == 22000) {
        IAP2_LOGW("handleClientCommand [%u] is not defined commend!!!", cmd);
    } else if (cmd == 11001 || cmd == 11002) {
        mForwarder->broadcastMsg(DEVICE_TYPE, data, length, &status);
        if (status != 0) {
            logRoutingFailure(__LINE__);
        }
    } else if (cmd == kCmdIdentificationSelect) {
        sendToDeviceAtPath(devicePath, data, length, status,
                           "Couldn't sent IdentificationSelect because didn't find fd value of path",
                           [](int32_t path, int device) {
                               IAP2_LOGD("kCmdIdentificationSelect inPath[%s], fd[%d]", routerPathName(path), device);
                           });
    } else if (cmd == kCmdToPairedDevice) {
        sendToPairedPeer(fd, data, length, status);
    } else if (cmd == kCmdRegisterApp) {
        mClientManager->registerClient(fd, APPLICATION_TYPE, appMode, devicePath);
        if (mClientManager->matchClient(fd, &status)) {
            mForwarder->sendiAP2dReady(fd, bisReadyiAP2d);
        } else {
            logRoutingFailure(__LINE__);
        }
    } else if (cmd == kCmdNoAction) {
        // nothing to do
    } else if (cmd == 11007 || cmd == 11008 || cmd == 11010) {
        sendToDeviceAtPath(devicePath, data, length, status,
                           "Couldn't sent StartCarplay because didn't find fd value of path", nullptr);
    } else if (cmd == kCmdDisableBluetooth) {
        sendToDeviceAtPath(iAP2_BT, data, length, status, nullptr,
                           [](int32_t, int device) {
                               IAP2_LOGD("### ReceiverDisabeBluetooth ############## fd : [%u]",
                                         static_cast<unsigned>(device));
                           });
    } else if (cmd == kCmdControlPathMsg) {
        sendToDeviceAtPath(iAP2_CONTROL, data, length, status,
                           "Couldn't sent Msg because didn't find fd value of path", nullptr);
    } else if (cmd == kCmdControlPathMsg2) {
        const int device = mClientManager->findDevicePath(DEVICE_TYPE, iAP2_CONTROL, &status);
        if (status != 0) {
            logRoutingFailure(__LINE__);
        } else if (device <= 0) {
            IAP2_LOGE("can't find iAP2_CONTROL Path");
        } else {
            sendTo(device, data, length, status);
        }
    } else if (cmd == kCmdNotUseCarPlay) {
        sendToDeviceAtPath(devicePath, data, length, status,
                           "Couldn't sent NotUseCarPlay because didn't find fd value of path", nullptr);
    } else if (cmd == kCmdiAP2ConfigData) {
        sendToDeviceAtPath(devicePath, data, length, status,
                           "Couldn't sent kCmdiAP2ConfigData because didn't find fd value of path",
                           [](int32_t path, int device) {
                               IAP2_LOGD("kCmdiAP2ConfigData inPath[%s], fd[%d]", routerPathName(path), device);
                           });
    } else if (inRange(cmd, 11015, 11999) || inRange(cmd, 21017, 21998)) {
        IAP2_LOGW("Error unKnownCmd[%u]", cmd);
        status = kIAP2NotHandledErr;
    } else if (inRange(cmd, 12001, 20999)) {
        sendToDeviceAtPath(devicePath, data, length, status, "EAP App send to device.", nullptr);
    } else if (inRange(cmd, 21001, 21003) || cmd == 21005 || cmd == 21006 || cmd == 21010) {
        if (cmd != 21003 && appMode == AM_NONE) {
            mClientManager->initClient(fd);
        }
        if (!sendToPairedPeer(fd, data, length, status)) {
            sendToAllApplications(data, length, status);
        }
    } else if (cmd == kEvtDeviceAppMode) {
        if (appMode == AM_CARPLAY || appMode == AM_IPOD) {
            mClientManager->setMode(fd, appMode);
            if (mClientManager->matchClient(fd, &status)) {
                sendToAllApplications(data, length, status);
            } else {
                logRoutingFailure(__LINE__);
            }
        } else {
            sendToAllApplications(data, length, status);
        }
    } else if (cmd == 21007 || cmd == 21013) {
        static const char* const kModeLines[] = {nullptr, "Send CARPLAY APP", "Send IPOD APP", "Send EA APP"};
        const int application = (appMode >= AM_CARPLAY && appMode <= AM_EA)
                                    ? mClientManager->findAppMode(appMode, nullptr)
                                    : -1;
        if (application > 0) {
            IAP2_LOGI("%s", kModeLines[appMode]);
            sendTo(application, data, length, status);
        } else {
            if (appMode >= AM_CARPLAY && appMode <= AM_EA) {
                IAP2_LOGW("broadcastMsg");
            }
            sendToAllApplications(data, length, status);
        }
    } else if (cmd == kEvtRegisterDevice) {
        if (mClientManager->registerClient(fd, DEVICE_TYPE, AM_NONE, devicePath) && !bisReadyiAP2d) {
            bisReadyiAP2d = true;
            mForwarder->sendiAP2dReadyToApp(true);
        }
    } else if (cmd == kEvtiAP2dReady) {
        bisReadyiAP2d = true;
        sendToAllApplications(data, length, status);
    } else if (cmd == kEvtToCarPlayApp || cmd == kEvtLinkLossInformation) {
        if (cmd == kEvtLinkLossInformation) {
            IAP2_LOGD("kEvtLinkLossInformation");
        }
        const int application = mClientManager->findAppMode(AM_CARPLAY, nullptr);
        if (application > 0) {
            IAP2_LOGI("Send event to CARPLAY APP");
            sendTo(application, data, length, status);
        } else {
            IAP2_LOGE("can't find CarPlay App");
        }
    } else if (cmd == 21014 || cmd == 21016) {
        sendToDeviceAtPath(iAP2_WIFI, data, length, status, nullptr,
                           [](int32_t, int device) {
                               IAP2_LOGD("### ReceiverWiFiConfigurationInformation ############## fd : [%u]",
                                         static_cast<unsigned>(device));
                           });
        const int application = status == 0 ? mClientManager->findAppMode(AM_CARPLAY, nullptr) : -1;
        if (application > 0) {
            sendTo(application, data, length, status);
        }
    } else if (cmd == kEvtWiFiConfigurationInfoSend) {
        sendToDeviceAtPath(iAP2_WIFI, data, length, status, nullptr,
                           [](int32_t, int device) {
                               IAP2_LOGD("### kEvtWiFiConfigurationInfoSend ############## fd : [%u]",
                                         static_cast<unsigned>(device));
                           });
    } else if (cmd == kEvtToPairedApp) {
        sendToPairedPeer(fd, data, length, status);
    } else if (inRange(cmd, 22041, 22045) || cmd == 22270) {
        IAP2_LOGI("############# Send Device Data To CarPlay App #############");
        sendToAllApplications(data, length, status);
    } else if (cmd == kDataToAllAppsAndControl) {
        sendToAllApplications(data, length, status);
        if (status == 0) {
            const int device = mClientManager->findDevicePath(DEVICE_TYPE, iAP2_CONTROL, nullptr);
            if (device > 0) {
                sendTo(device, data, length, status);
            } else {
                IAP2_LOGE("can't find iAP2_CONTROL Path");
            }
        }
    } else if (inRange(cmd, 22111, 22113)) {
        const int application = mClientManager->findAppMode(AM_EA, nullptr);
        bool sent = true;
        if (application > 0) {
            IAP2_LOGI("############# Send To EAP App #############");
            sent = sendTo(application, data, length, status);
        } else {
            IAP2_LOGW("don't find AM_EA Type");
        }
        if (sent) {
            sendToPairedPeer(fd, data, length, status);
        }
    } else if (cmd >= 22001) {
        sendToPairedPeer(fd, data, length, status);
    }

    if (logged) {
        IAP2_LOGI("handleClientCommand return fd : %d, cmd : %u, _beforecmd: %d[%d], path : [%s], AppMode : %d", fd,
                  cmd, static_cast<int>(_beforecmd), static_cast<int>(mCmdRepeatCount), routerPathName(devicePath),
                  appMode);
        mCmdRepeatCount = 0;
    }
    _beforecmd = cmd;
    return status;
}

} // namespace whorl
