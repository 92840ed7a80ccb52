// An application element: its JSON, its record and the user interface's run or stop request.

#include "vynd/elements/VynElementApp.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/TelephonyTypes.h"
#include "vynd/elements/WordList.h"
#include "vynd/hmi/HandlerHmi.h"

namespace vyn {

const WordTable<eAvailableStates> VynElementApp::AVAILABLE_STATE_STRINGS{
    {appForeground, "Foreground"}, {appBackground, "Background"}, {appNotRunning, "NotRunning"}};
const WordTable<eCertificateType> VynElementApp::CERTIFICATE_TYPE_STRINGS{
    {certificateNone, "None"}, {certificateBase, "Base"}, {certificateDrive, "Drive"}};
const WordTable<eStatus> VynElementApp::STATUS_STRINGS{
    {statusForeground, "Foreground"}, {statusBackground, "Background"},     {statusLoading, "Loading"},
    {statusNotRunning, "NotRunning"}, {statusError, "Error"},               {statusIncompatible, "Incompatible"},
    {statusWrongRegion, "WrongRegion"}, {statusNotCertified, "NotCertified"}};

namespace {

// What the element holds after a run request: a value without a word, so that it reports no
// request of its own.
constexpr auto kRequestTaken = static_cast<eAvailableStates>(3);

} // namespace

VynElementApp::VynElementApp(kelp::BraxObject* parent) : kelp::BraxElement(parent) {}

VynElementApp::VynElementApp(kelp::BraxObject* parent, int appID, std::string appName,
                             eAvailableStates availableStates, eCertificateType certificateType, std::string icon,
                             bool isLauncherApp, std::vector<eStatus> status)
    : kelp::BraxElement(parent),
      m_appID(appID),
      m_appName(std::move(appName)),
      m_availableStates(availableStates),
      m_certificateType(certificateType),
      m_icon(std::move(icon)),
      m_isLauncherApp(isLauncherApp),
      m_status(std::move(status))
{
}

void VynElementApp::convertFromJornData(const stApp& record)
{
    m_appID = record.appID;
    m_appName = recordText(record.appName);
    m_certificateType = static_cast<eCertificateType>(record.certificateType);
    m_icon = recordText(record.icon);
    m_isLauncherApp = record.isLauncherApp != 0;
    // The second status value says something only of an application without drive
    // certification.
    m_status = {static_cast<eStatus>(record.status[0])};
    if (m_certificateType == certificateNone || m_certificateType == certificateBase) {
        m_status.push_back(static_cast<eStatus>(record.status[1]));
    }
    VYN_LOG(kLogInfo, "[VYN][Server] - appName = %s certificateType = %d isLauncherApp = %s", m_appName.c_str(),
            record.certificateType, boolText(m_isLauncherApp));
}

bool VynElementApp::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && matchInt(option, "appID", m_appID) &&
           option.match("appName", m_appName) &&
           option.match("availableStates", DataTypeToStatus(AVAILABLE_STATE_STRINGS, m_availableStates)) &&
           option.match("certificateType", DataTypeToStatus(CERTIFICATE_TYPE_STRINGS, m_certificateType)) &&
           matchBool(option, "isLauncherApp", m_isLauncherApp);
}

bool VynElementApp::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) || option.textSearch(m_appName) || textSearchInt(option, m_appID) ||
           option.textSearch(DataTypeToStatus(AVAILABLE_STATE_STRINGS, m_availableStates)) ||
           option.textSearch(DataTypeToStatus(CERTIFICATE_TYPE_STRINGS, m_certificateType)) ||
           textSearchBool(option, m_isLauncherApp);
}

void VynElementApp::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    if (option.includeField("appID")) {
        object.set("appID", m_appID);
    }
    if (option.includeField("appName")) {
        object.set("appName", m_appName);
    }
    setWord(object, option, "availableStates", DataTypeToStatus(AVAILABLE_STATE_STRINGS, m_availableStates));
    setWord(object, option, "certificateType", DataTypeToStatus(CERTIFICATE_TYPE_STRINGS, m_certificateType));
    if (option.includeField("icon")) {
        object.set("icon", m_icon);
    }
    if (option.includeField("isLauncherApp")) {
        object.set("isLauncherApp", m_isLauncherApp);
    }
    setWordList(object, option, "status", STATUS_STRINGS, m_status);
}

kelp::BraxElement* VynElementApp::fromJSON(const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    if (!body->has("availableStates")) {
        kelp::BraxElement::fromJSON(body);
        return this;
    }
    eAvailableStates state = m_availableStates;
    if (!StatusToDataType(AVAILABLE_STATE_STRINGS, strictString(*body, "availableStates"), state)) {
        throw kelp::BraxBadRequestException();
    }
    kelp::BraxElement::fromJSON(body);
    m_availableStates = state;
    stAppInfo request{};
    request.appId = m_appID;
    if (state == appForeground) {
        core::CHandlerHmi::getInstance().msgHandler(core::eHmiLaunchApp, &request, technologyNone);
    } else if (state == appNotRunning) {
        core::CHandlerHmi::getInstance().msgHandler(core::eHmiTerminateApp, &request, technologyNone);
    }
    m_availableStates = kRequestTaken;
    return this;
}

} // namespace vyn
