// Where each message goes: by its id, and for some ids by the sender's application mode or the
// connection path in its header. Messages are forwarded whole and unchanged.
#include "libwhorl/Sources/Receiver.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Status.h"

#include <cerrno>
#include <cstring>

namespace whorl {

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

// One message under way through the routing: what its header says and the status it leaves.
struct Receiver::Call {
    int fd;
    uint32_t cmd;
    int32_t appMode;
    int32_t devicePath;
    const uint8_t* data;
    uint32_t length;
    int status;
};

// The ids from first to last (both included) go by route.
struct Receiver::Route {
    uint32_t first;
    uint32_t last;
    void (*route)(Receiver& receiver, Call& call);
};

// The row of `cmd`, null where no row holds it.
const Receiver::Route* Receiver::findRoute(uint32_t cmd)
{
    // By ascending id; each id has exactly one row.
    static const Route kRoutes[] = {
        {0, kLastUndefinedId, [](Receiver&, Call& c) { notDefined(c); }},
        {kCmdToAllDevices, kCmdToAllDevices2,
         [](Receiver& r, Call& c) {
             r.mForwarder->broadcastMsg(DEVICE_TYPE, c.data, c.length, &c.status);
             if (c.status != 0) {
                 r.logRoutingFailure(__LINE__);
             }
         }},
        {kCmdIdentificationSelect, kCmdIdentificationSelect,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(c.devicePath, c.data, c.length, c.status,
                                  "Couldn't sent IdentificationSelect because didn't find fd value of path",
                                  [](int32_t path, int device) {
                                      IAP2_LOGD("kCmdIdentificationSelect inPath[%s], fd[%d]", routerPathName(path),
                                                device);
                                  });
         }},
        {kCmdToPairedDevice, kCmdToPairedDevice, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
        {kCmdRegisterApp, kCmdRegisterApp,
         [](Receiver& r, Call& c) {
             r.mClientManager->registerClient(c.fd, APPLICATION_TYPE, c.appMode, c.devicePath);
             r.identify(c.fd, APPLICATION_TYPE);
             if (r.mClientManager->matchClient(c.fd, &c.status)) {
                 r.mForwarder->sendiAP2dReady(c.fd, r.bisReadyiAP2d);
             } else {
                 r.logRoutingFailure(__LINE__);
             }
         }},
        {kCmdNoAction, kCmdNoAction, [](Receiver&, Call&) {}},
        {kCmdStartCarplay, kCmdStartCarplay2, [](Receiver& r, Call& c) { r.startCarplay(c); }},
        {kCmdDisableBluetooth, kCmdDisableBluetooth,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(iAP2_BT, c.data, c.length, c.status, nullptr, [](int32_t, int device) {
                 IAP2_LOGD("### ReceiverDisabeBluetooth ############## fd : [%u]", static_cast<unsigned>(device));
             });
         }},
        {kCmdStartCarplay3, kCmdStartCarplay3, [](Receiver& r, Call& c) { r.startCarplay(c); }},
        {kCmdControlPathMsg, kCmdControlPathMsg,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(iAP2_CONTROL, c.data, c.length, c.status,
                                  "Couldn't sent Msg because didn't find fd value of path", nullptr);
         }},
        {kCmdControlPathMsg2, kCmdControlPathMsg2,
         [](Receiver& r, Call& c) {
             const int device = r.mClientManager->findDevicePath(DEVICE_TYPE, iAP2_CONTROL, &c.status);
             if (c.status != 0) {
                 r.logRoutingFailure(__LINE__);
             } else if (device <= 0) {
                 IAP2_LOGE("can't find iAP2_CONTROL Path");
             } else {
                 r.sendTo(device, c.data, c.length, c.status);
             }
         }},
        {kCmdNotUseCarPlay, kCmdNotUseCarPlay,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(c.devicePath, c.data, c.length, c.status,
                                  "Couldn't sent NotUseCarPlay because didn't find fd value of path", nullptr);
         }},
        {kCmdiAP2ConfigData, kCmdiAP2ConfigData,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(c.devicePath, c.data, c.length, c.status,
                                  "Couldn't sent kCmdiAP2ConfigData because didn't find fd value of path",
                                  [](int32_t path, int device) {
                                      IAP2_LOGD("kCmdiAP2ConfigData inPath[%s], fd[%d]", routerPathName(path), device);
                                  });
         }},
        {kFirstUnknownCmd, kLastUnknownCmd, [](Receiver&, Call& c) { unknown(c); }},
        {kUndefinedCmdDataBoundary, kUndefinedCmdDataBoundary, [](Receiver&, Call& c) { notDefined(c); }},
        {kFirstAppData, kLastAppData,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(c.devicePath, c.data, c.length, c.status, "EAP App send to device.", nullptr);
         }},
        {kUndefinedEventBoundary, kUndefinedEventBoundary, [](Receiver&, Call& c) { notDefined(c); }},
        {kEvtResetOrToPairedApp, kEvtResetOrToPairedApp2,
         [](Receiver& r, Call& c) {
             if (c.appMode == AM_NONE) {
                 r.mClientManager->initClient(c.fd);
             }
             r.toPairedAppOrAll(c);
         }},
        {kEvtToPairedAppOrAll, kEvtToPairedAppOrAll, [](Receiver& r, Call& c) { r.toPairedAppOrAll(c); }},
        {kEvtDeviceAppMode, kEvtDeviceAppMode,
         [](Receiver& r, Call& c) {
             if (c.appMode == AM_CARPLAY || c.appMode == AM_IPOD) {
                 r.mClientManager->setMode(c.fd, c.appMode);
                 if (r.mClientManager->matchClient(c.fd, &c.status)) {
                     r.toAllApplications(c);
                 } else {
                     r.logRoutingFailure(__LINE__);
                 }
             } else {
                 r.toAllApplications(c);
             }
         }},
        {kEvtToPairedAppOrAll2, kEvtToPairedAppOrAll3, [](Receiver& r, Call& c) { r.toPairedAppOrAll(c); }},
        {kEvtToAppByMode, kEvtToAppByMode, [](Receiver& r, Call& c) { r.toAppByMode(c); }},
        {kEvtRegisterDevice, kEvtRegisterDevice,
         [](Receiver& r, Call& c) {
             r.identify(c.fd, DEVICE_TYPE);
             if (r.mClientManager->registerClient(c.fd, DEVICE_TYPE, AM_NONE, c.devicePath) && !r.bisReadyiAP2d) {
                 r.bisReadyiAP2d = true;
                 r.mForwarder->sendiAP2dReadyToApp(true);
             }
         }},
        {kEvtiAP2dReady, kEvtiAP2dReady,
         [](Receiver& r, Call& c) {
             r.bisReadyiAP2d = true;
             r.toAllApplications(c);
         }},
        {kEvtToPairedAppOrAll4, kEvtToPairedAppOrAll4, [](Receiver& r, Call& c) { r.toPairedAppOrAll(c); }},
        {kEvtToCarPlayApp, kEvtToCarPlayApp, [](Receiver& r, Call& c) { r.toCarPlayApp(c); }},
        {kEvtLinkLossInformation, kEvtLinkLossInformation,
         [](Receiver& r, Call& c) {
             IAP2_LOGD("kEvtLinkLossInformation");
             r.toCarPlayApp(c);
         }},
        {kEvtToAppByMode2, kEvtToAppByMode2, [](Receiver& r, Call& c) { r.toAppByMode(c); }},
        {kEvtWiFiConfigurationInformation, kEvtWiFiConfigurationInformation,
         [](Receiver& r, Call& c) { r.wifiConfigurationInformation(c); }},
        {kEvtWiFiConfigurationInfoSend, kEvtWiFiConfigurationInfoSend,
         [](Receiver& r, Call& c) {
             r.sendToDeviceAtPath(iAP2_WIFI, c.data, c.length, c.status, nullptr, [](int32_t, int device) {
                 IAP2_LOGD("### kEvtWiFiConfigurationInfoSend ############## fd : [%u]", static_cast<unsigned>(device));
             });
         }},
        {kEvtWiFiConfigurationInformation2, kEvtWiFiConfigurationInformation2,
         [](Receiver& r, Call& c) { r.wifiConfigurationInformation(c); }},
        {kFirstUnknownEvt, kLastUnknownEvt, [](Receiver&, Call& c) { unknown(c); }},
        {kEvtToPairedApp, kEvtToPairedApp, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
        {kUndefinedDeviceDataBoundary, kUndefinedDeviceDataBoundary, [](Receiver&, Call& c) { notDefined(c); }},
        {kDataToPairedPeer, kFirstDataToAllApps - 1, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
        {kFirstDataToAllApps, kLastDataToAllApps, [](Receiver& r, Call& c) { r.toAllAppsAsDeviceData(c); }},
        {kDataToAllAppsAndControl, kDataToAllAppsAndControl,
         [](Receiver& r, Call& c) {
             r.toAllApplications(c);
             if (c.status != 0) {
                 return;
             }
             const int device = r.mClientManager->findDevicePath(DEVICE_TYPE, iAP2_CONTROL, nullptr);
             if (device > 0) {
                 r.sendTo(device, c.data, c.length, c.status);
             } else {
                 IAP2_LOGE("can't find iAP2_CONTROL Path");
             }
         }},
        {kDataToAllAppsAndControl + 1, kFirstDataToEaApp - 1, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
        {kFirstDataToEaApp, kLastDataToEaApp,
         [](Receiver& r, Call& c) {
             const int application = r.mClientManager->findAppMode(AM_EA, nullptr);
             bool sent = true;
             if (application > 0) {
                 IAP2_LOGI("############# Send To EAP App #############");
                 sent = r.sendTo(application, c.data, c.length, c.status);
             } else {
                 IAP2_LOGW("don't find AM_EA Type");
             }
             if (sent) {
                 r.toPairedPeer(c);
             }
         }},
        {kLastDataToEaApp + 1, kDataToAllApps2 - 1, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
        {kDataToAllApps2, kDataToAllApps2, [](Receiver& r, Call& c) { r.toAllAppsAsDeviceData(c); }},
        {kDataToAllApps2 + 1, kLastDataToPairedPeer, [](Receiver& r, Call& c) { r.toPairedPeer(c); }},
    };
    for (const Route& row : kRoutes) {
        if (cmd >= row.first && cmd <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

void Receiver::notDefined(const Call& call)
{
    IAP2_LOGW("handleClientCommand [%u] is not defined commend!!!", call.cmd);
}

void Receiver::unknown(Call& call)
{
    IAP2_LOGW("Error unKnownCmd[%u]", call.cmd);
    call.status = kIAP2NotHandledErr;
}

void Receiver::toPairedPeer(Call& call)
{
    sendToPairedPeer(call.fd, call.data, call.length, call.status);
}

void Receiver::toAllApplications(Call& call)
{
    sendToAllApplications(call.data, call.length, call.status);
}

void Receiver::toPairedAppOrAll(Call& call)
{
    if (!sendToPairedPeer(call.fd, call.data, call.length, call.status)) {
        toAllApplications(call);
    }
}

void Receiver::startCarplay(Call& call)
{
    sendToDeviceAtPath(call.devicePath, call.data, call.length, call.status,
                       "Couldn't sent StartCarplay because didn't find fd value of path", nullptr);
}

void Receiver::toAppByMode(Call& call)
{
    static const char* const kModeLines[] = {nullptr, "Send CARPLAY APP", "Send IPOD APP", "Send EA APP"};
    const bool knownMode = call.appMode >= AM_CARPLAY && call.appMode <= AM_EA;
    const int application = knownMode ? mClientManager->findAppMode(call.appMode, nullptr) : -1;
    if (application > 0) {
        IAP2_LOGI("%s", kModeLines[call.appMode]);
        sendTo(application, call.data, call.length, call.status);
        return;
    }
    if (knownMode) {
        IAP2_LOGW("broadcastMsg");
    }
    toAllApplications(call);
}

void Receiver::toCarPlayApp(Call& call)
{
    const int application = mClientManager->findAppMode(AM_CARPLAY, nullptr);
    if (application > 0) {
        IAP2_LOGI("Send event to CARPLAY APP");
        sendTo(application, call.data, call.length, call.status);
    } else {
        IAP2_LOGE("can't find CarPlay App");
    }
}

void Receiver::wifiConfigurationInformation(Call& call)
{
    sendToDeviceAtPath(iAP2_WIFI, call.data, call.length, call.status, nullptr, [](int32_t, int device) {
        IAP2_LOGD("### ReceiverWiFiConfigurationInformation ############## fd : [%u]", static_cast<unsigned>(device));
    });
    const int application = call.status == 0 ? mClientManager->findAppMode(AM_CARPLAY, nullptr) : -1;
    if (application > 0) {
        sendTo(application, call.data, call.length, call.status);
    }
}

void Receiver::toAllAppsAsDeviceData(Call& call)
{
    IAP2_LOGI("############# Send Device Data To CarPlay App #############");
    toAllApplications(call);
}

int Receiver::handleClientCommand(int fd, uint32_t cmd, iAp2AppPrivate appPrivate, int32_t devicePath,
                                  const uint8_t* data, uint32_t length)
{
    Call call{fd, cmd, appPrivate.appMode, devicePath, data, length, 0};
    const bool logged = cmd != _beforecmd;
    if (!logged) {
        if (mCmdRepeatCount == UINT32_MAX) {
            IAP2_LOGE("overflow");
        } else {
            ++mCmdRepeatCount;
        }
    } else {
        IAP2_LOGI("handleClientCommand fd : %d, cmd : %u, _beforecmd: %d[%d], path : [%s], AppMode : %d", fd, cmd,
                  static_cast<int>(_beforecmd), static_cast<int>(mCmdRepeatCount), routerPathName(devicePath),
                  call.appMode);
    }

    // The rows are meant to cover every id; should an edit of the table leave one out, the id
    // is answered as an unknown one rather than followed through a null row.
    if (const Route* route = findRoute(cmd)) {
        route->route(*this, call);
    } else {
        unknown(call);
    }

    if (logged) {
        IAP2_LOGI("handleClientCommand return fd : %d, cmd : %u, _beforecmd: %d[%d], path : [%s], AppMode : %d", fd,
                  cmd, static_cast<int>(_beforecmd), static_cast<int>(mCmdRepeatCount), routerPathName(devicePath),
                  call.appMode);
        mCmdRepeatCount = 0;
    }
    _beforecmd = cmd;
    return call.status;
}

} // namespace whorl
