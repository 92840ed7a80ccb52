#pragma once

// The CarLife service's client of the head unit's phone service: when the phone that runs
// CarLife asks the head unit to send a DTMF tone during a hands-free call, the tone is posted
// for the call that the phone service lists as active.

#include "platform/brax/client/BraxClientConnectOption.h"

#include <Poco/JSON/Object.h>
#include <Poco/SharedPtr.h>

#include <string>

namespace kelp {
class BraxClient;
} // namespace kelp

class CarLifeBRAXBtPhone {
public:
    // The process's client of the service named "phone", made on the first call. Its first
    // call comes from the session start, before any DTMF request; it takes no lock.
    static CarLifeBRAXBtPhone* getInstance();

    // Resolves the service once: a service that cannot be found leaves the client without a
    // connection for good (every request then fails with a log line).
    explicit CarLifeBRAXBtPhone(const std::string& serviceName);
    ~CarLifeBRAXBtPhone();
    CarLifeBRAXBtPhone(const CarLifeBRAXBtPhone&) = delete;
    CarLifeBRAXBtPhone& operator=(const CarLifeBRAXBtPhone&) = delete;

    // POST of `body` to `uri`; true only for status 200.
    bool PostRequest(const std::string& uri, const Poco::JSON::Object& body);
    // GET of `uri`: the answer's body goes to `body`, the status is returned. Throws
    // std::invalid_argument without a client and the library's exceptions as they come.
    int SendBraxGet(const std::string& uri, Poco::JSON::Object::Ptr& body);
    // Finds the first call whose state is "active" and keeps its URI.
    bool GetPhoneInfo();
    // Posts `tone` for the active call, looking the call up first when none is known. True
    // when the phone service took the tone.
    bool SendDTMFCode(char tone);
    // The next tone looks the active call up again: the one known may have ended.
    void forgetActiveCall();

private:
    static CarLifeBRAXBtPhone* s_btPhoneInstance;

    Poco::SharedPtr<kelp::BraxClient> mBraxClient;
    kelp::BraxClientConnectOption mConnectOption;
    std::string mActiveCallUri;
    bool mActiveCallKnown = false;
};
