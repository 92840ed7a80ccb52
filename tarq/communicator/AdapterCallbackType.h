#pragma once
// The callbacks through which the daemon's IPC frame reaches the stub's inbound operations.

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "common/ClientId.h"
#include "common/ClientRequests.h"
#include "common/ClientType.h"
#include "common/DeviceBt.h"
#include "common/DeviceEnums.h"
#include "common/DeviceUsbInfo.h"
#include "common/DeviceWifi.h"
#include "common/ControlMode.h"
#include "common/PeerServiceTypes.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "tarq/communicator/QlmPermInfoMasterSub.h"
#include "tarq/runtime/event/ReconnectSuspension.h"
#include "tarq/util/VoskMedium.h"

// The stub owns and fills the record once, before any frame runs; an empty slot is one that
// the daemon does not serve.
struct AdapterCallbackType {
    std::function<void(CLIENT_TYPE_e, std::string)> cbRegisterMe;
    std::function<bool(std::shared_ptr<ClientId>, APP_REQUEST_e, std::string, TECHNOLOGY_e, std::string)>
        cbActionFromApp;
    std::function<void(DEV_DETECT_e, USB_INFO_s, TECHNOLOGY_e)> cbNotiFromUSB;
    std::function<void(USB_SERVICE_REQUEST_e, std::string, VOSK_RESULT_e, USB_INFO_s)> cbInformResultFromUSB;
    std::function<void(MEDIA_REQUEST_e, std::string, VOSK_RESULT_e)> cbInformResultFromMedia;
    std::function<void(CLIENT_TYPE_e, CORE_REQUEST_e, std::string, bool)> cbActionFromCore;
    std::function<void(CORE_INFO_e, VOSK_REQUEST_e, VOSK_RESULT_e, std::string, TECHNOLOGY_e, std::string,
                       std::string, bool)>
        cbInformFromCore;
    std::function<void(std::shared_ptr<ClientId>, APP_INFO_e, std::string, std::string)> cbInformFromApp;
    std::function<void(BT_INFO_e, std::list<DEVICE_BT>&, VOSK_REQUEST_e, VOSK_RESULT_e, std::string, TECHNOLOGY_e)>
        cbInformFromBT;
    std::function<void(BT_REQUEST_e, std::string, TECHNOLOGY_e)> cbActionFromBT;
    std::function<void(std::string, std::string, UUID_TYPE_e, CONNECTION_e)> cbSppInformFromBT;
    std::function<void(const QlmPermInfoMasterSub&)> cbPermissionInfo;
    std::function<void(DEVICE_WIFI&, DEV_DETECT_e)> cbNoticeFromWifi;
    std::function<void(std::list<WIFI_CREDENTIALS_s>)> cbNoticeCredentialFromWifi;
    std::function<void(bool)> cbCountryCodeChangeFromWifi;
    std::function<void(std::shared_ptr<ClientId>, unsigned, unsigned, VOSK_FUNC_ITEM_e)> cbSendControlMode;
    std::function<void(std::shared_ptr<ClientId>, VOSK_MEDIUM_e, VOSK_MEDIUM_FUNC_ITEM_e, VOSK_FUNC_MODE_e,
                       WIFI_MODE_TYPE_e)>
        cbInformMediumOpMode;
    std::function<void()> cbSendSystemBootOn;
    std::function<void(const ReconnectSuspension&)> cbReconnectSuspend;
    std::function<bool(TECHNOLOGY_e)> cbCheckBTMax;
    std::function<bool(std::string, TECHNOLOGY_e, bool)> cbSetDataConfirmation;
    std::function<void(bool)> cbSendBusSleepState;
};
