// Construction of the application handler and its registration, notices and
// settings.
#include "tarq/handlers/app/QlmHandlerApp.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "common/NaviType.h"
#include "tarq/communicator/QlmCommunicatorStubImpl.h"
#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/app/AppLog.h"

using namespace app_log;
using vosk::kErr;
using vosk::kWarn;

DltContext QlmHandlerApp::TARQ_HDLR_APP = {};

namespace {

// The error hint of an application about one device, passed on to all
// applications.
constexpr VOSK_NOTICE_e kNoticeErrorHint = static_cast<VOSK_NOTICE_e>(21);

// Fields of the last-used-navigation text.
constexpr std::size_t kNaviFieldType = 0;
constexpr std::size_t kNaviFieldKey = 1;
constexpr std::size_t kNaviFieldTechnology = 2;

enum class NumberRead { Ok, OutOfRange, NotANumber };

// A decimal field: leading white space and a sign are taken, reading stops at
// the first character that is no digit; it must fit a 32-bit signed integer.
NumberRead readDecimal(const std::string& field, int& value)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin) {
        return NumberRead::NotANumber;
    }
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) {
        return NumberRead::OutOfRange;
    }
    value = static_cast<int>(number);
    return NumberRead::Ok;
}

} // namespace

QlmHandlerApp::QlmHandlerApp()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_HDLR_APP, "HD_A", "QlmHandlerApp");
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "constructor");
}

QlmHandlerApp::~QlmHandlerApp()
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_HDLR_APP);
}

void QlmHandlerApp::setCallbackOnDataConfirmation(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    if (!_stub) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "_stub is nullptr!");
        return;
    }
    _stub->setDataConfirmationCallback([this](std::string deviceId, TECHNOLOGY_e technology, bool state) {
        return onSetDataConfirmation(deviceId, technology, state);
    });
}

void QlmHandlerApp::setCallbackInitTempNotAvailableOfAA(std::shared_ptr<QlmCommunicatorStubImpl> _stub)
{
    if (!_stub) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "_stub is nullptr!");
        return;
    }
    _stub->setInitTempNotAvailableOfAACallback([this]() { onInitTempNotAvailableOfAA(); });
}

void QlmHandlerApp::onAppRegister()
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "");
    if (!updateListAndNoticeToApp(DLIST_KNOWN, false)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
}

void QlmHandlerApp::onReceiveErrorMessage(std::string const& _message, std::string const& _key)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_message:", _message, ", _key:", _key);
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceIdWithKey(deviceId, _key)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "fail to find deviceId. return");
        return;
    }
    if (!sendEventNoticeToApp(kNoticeErrorHint, deviceId, _message)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "Fail to send error hint to App");
    }
}

bool QlmHandlerApp::parseAppInfo_l(const std::string& _info, std::vector<std::string>& _items)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_info:", _info);
    if (_info.empty()) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "_info is empty!");
        return false;
    }
    std::size_t begin = 0;
    while (begin < _info.size()) {
        const std::size_t comma = _info.find(',', begin);
        const std::size_t end = comma == std::string::npos ? _info.size() : comma;
        std::string item = _info.substr(begin, end - begin);
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "Item is added : ", item);
        _items.push_back(std::move(item));
        if (comma == std::string::npos) {
            break;
        }
        begin = comma + 1;
    }
    return true;
}

void QlmHandlerApp::onUpdateLastUsedNavi(std::string const& _info)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_info:", _info);
    std::vector<std::string> items;
    if (!parseAppInfo_l(_info, items)) {
        return;
    }
    if (items.size() <= kNaviFieldTechnology) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Out of Range error");
        return;
    }
    int naviType = 0;
    int technologyNumber = 0;
    const NumberRead typeRead = readDecimal(items[kNaviFieldType], naviType);
    const NumberRead technologyRead = readDecimal(items[kNaviFieldTechnology], technologyNumber);
    // A field that holds no number is refused like one out of range; it never
    // reaches the list.
    if (typeRead == NumberRead::NotANumber || technologyRead == NumberRead::NotANumber) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Not a number error");
        return;
    }
    if (typeRead == NumberRead::OutOfRange || technologyRead == NumberRead::OutOfRange) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "Out of Range error");
        return;
    }
    std::string deviceId;
    if (!mKnownDeviceList->findDeviceIdWithKey(deviceId, items[kNaviFieldKey])) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "fail to find deviceId. return");
        return;
    }
    if (technologyNumber < 0 || technologyNumber >= static_cast<int>(TECH_MAX) || naviType < 0 ||
        naviType >= static_cast<int>(NAVI_TYPE_UNKNOWN)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "invalid technology or naviType");
        return;
    }
    const auto technology = static_cast<TECHNOLOGY_e>(technologyNumber);
    const auto type = static_cast<NAVI_TYPE_e>(naviType);
    if (!mKnownDeviceList->setLastUsedNavi(deviceId, technology, type)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_WARN, kWarn, "Fail to set Last Navi type");
    } else {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_INFO, "Success to set Last Navi Type as ", naviType);
    }
    if (!updateListAndNoticeToApp(DLIST_KNOWN, true)) {
        TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_ERROR, kErr, "updateListAndNoticeToApp() failed!");
    }
}

bool QlmHandlerApp::onSetDataConfirmation(std::string _deviceId, TECHNOLOGY_e _technology, bool _state)
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "_deviceId:", _deviceId, ", _technology:", text(_technology),
             ", _state:", _state);
    return setDataConfirmation(_deviceId, _technology, _state);
}

void QlmHandlerApp::onInitTempNotAvailableOfAA()
{
    TARQ_LOG(TARQ_HDLR_APP, DLT_LOG_DEBUG, "");
    mKnownDeviceList->initTempNotAvailableOfAA();
}
