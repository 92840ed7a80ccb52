// Base of every event that one daemon thread hands to another.
#include "tarq/runtime/event/QlmEvent.h"

QlmEvent::QlmEvent(VOSK_MESSAGE_GROUP_e group, int message) : mMsgGrp(group), mMsg(message) {}

QlmEvent::~QlmEvent() = default;

// The base accessors leave every output as the caller set it.
void QlmEvent::getRegisterMe(std::shared_ptr<ClientId>&, std::string&, CLIENT_TYPE_e&) {}
void QlmEvent::getActionFromApp(int&, std::string&, int&, std::string&) {}
void QlmEvent::getInformFromCore(int&, int&, int&, std::string&, int&, std::string&, std::string&, bool&) {}
void QlmEvent::getActionToCore(int&, int&, std::string&, USB_INFO_s&, std::string&, int&, int&) {}
void QlmEvent::getAppRequestDone(int&, int&, std::string&, int&, std::string&) {}
void QlmEvent::getVorskNotice(int&, int&, USB_INFO_s&) {}
void QlmEvent::getVorskDetect(int&, int&, MEDIUM_DATA_s&) {}
void QlmEvent::getVorskNoticeAndDetect(int&, int&, USB_INFO_s&, MEDIUM_DATA_s&) {}
void QlmEvent::getOnOff(bool&) {}
void QlmEvent::getReconnectSuspend(bool&, bool&) {}
void QlmEvent::getNoticeToApp(int&, std::string&, std::string&, std::shared_ptr<std::list<DEVICE>>&, int&, bool&) {}
void QlmEvent::getCheckFuncOpModeDone(int&, int&) {}
void QlmEvent::getInformFromBT(int&, std::list<DEVICE_BT>&, int&, int&, std::string&, int&) {}
void QlmEvent::getActionFromBT(int&, std::string&, int&) {}
void QlmEvent::getWifiCredentials(std::list<WIFI_CREDENTIALS_s>&) {}
void QlmEvent::getActionToBT(std::string&, int&, int&, bool&) {}
void QlmEvent::getActionToVorsk(int&, std::string&, USB_INFO_s&, bool&, int&) {}
void QlmEvent::getInformResultFromVorsk(int&, std::string&, int&, USB_INFO_s&) {}
void QlmEvent::getMediumCheck(int&) {}
void QlmEvent::getInformMediumOpMode(int&, int&, int&, unsigned int&) {}
void QlmEvent::getActionFromReconnector(int&, std::string&, int&, bool&) {}
void QlmEvent::getRequestDoneToReconnector(int&, int&, std::string&, int&) {}
void QlmEvent::getOpMode(int&) {}
void QlmEvent::getActionToCoreWireless(int&, int&, std::string&, std::string&, std::string&, int&, int&, int&) {}
void QlmEvent::getMediaDeviceList(std::shared_ptr<std::list<MEDIA_DEVICE_s>>&, bool&) {}
void QlmEvent::getMediaDeviceOne(MEDIA_DEVICE_s&) {}
void QlmEvent::getRequestDoneToCore(int&, int&, std::string&, int&) {}
void QlmEvent::getCheckCapability(std::string&, std::string&, std::string&, std::list<WIFI_CREDENTIALS_s>&, int&) {}
void QlmEvent::getActionFromCore(int&, int&, std::string&, bool&) {}
void QlmEvent::getDeviceStatusStandalone(int&, int&, int&, USB_INFO_s&, int&) {}
void QlmEvent::getNoticeFromWifi(DEVICE_WIFI&, int&) {}
void QlmEvent::getSppInformFromBT(std::string&, std::string&, int&, int&) {}
void QlmEvent::getControlMode(int&, unsigned int&, int&) {}
void QlmEvent::getPostControlMode(int&, int&, std::string&, int&) {}
void QlmEvent::getControlModeItem(int&) {}
void QlmEvent::getNoticeToCoreLinkLoss(std::string&, int&) {}
void QlmEvent::getActionFromController(int&, std::string&, int&) {}
void QlmEvent::getNoticeToCore(int&, int&, std::string&, std::string&) {}
void QlmEvent::getActionToBTForController(int&, std::string&, int&, std::string&, std::string&, int&) {}
void QlmEvent::getTechActiveInfoList(std::vector<TECH_ACTIVE_INFO_s>&) {}
void QlmEvent::getTechActiveInfoOne(int&, bool&) {}
void QlmEvent::getRequestClient(std::shared_ptr<ClientId>&) {}
