#pragma once

// The element of one application of the projected phone.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyn {

enum eAvailableStates : uint8_t { appForeground = 0, appBackground = 1, appNotRunning = 2 };
enum eCertificateType : uint8_t { certificateNone = 0, certificateBase = 1, certificateDrive = 2 };
enum eStatus : uint8_t {
    statusForeground = 0,
    statusBackground = 1,
    statusLoading = 2,
    statusNotRunning = 3,
    statusError = 4,
    statusIncompatible = 5,
    statusWrongRegion = 6,
    statusNotCertified = 7,
};

// One application of the projected phone: id, name, icon, certification, launcher flag and
// status, with the user interface's request to bring it to the foreground or stop it.
class VynElementApp : public kelp::BraxElement {
public:
    static const WordTable<eAvailableStates> AVAILABLE_STATE_STRINGS;
    static const WordTable<eCertificateType> CERTIFICATE_TYPE_STRINGS;
    static const WordTable<eStatus> STATUS_STRINGS;

    explicit VynElementApp(kelp::BraxObject* parent);
    VynElementApp(kelp::BraxObject* parent, int appID, std::string appName, eAvailableStates availableStates,
                  eCertificateType certificateType, std::string icon, bool isLauncherApp, std::vector<eStatus> status);

    void convertFromJornData(const stApp& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // "availableStates" "Foreground" asks for the application to be launched, "NotRunning" for
    // it to be stopped; the request itself is not kept.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;

    int m_appID = -1;
    std::string m_appName;
    eAvailableStates m_availableStates = static_cast<eAvailableStates>(0xFF);
    eCertificateType m_certificateType = static_cast<eCertificateType>(0xFF);
    std::string m_icon;
    bool m_isLauncherApp = false;
    std::vector<eStatus> m_status;
};

} // namespace vyn
