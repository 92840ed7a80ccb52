#pragma once

// The head unit's phone service played on loopback for the CarLife phone client: its calls
// list answers what the test scripts, and every request it takes goes to the request log.
// BRAX_SERVICE_MAP points the name "phone" at it.

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>

namespace selkra::test {

class PhoneServiceDouble {
public:
    // `echo` receives every request line as it comes (a shell's view), or nothing.
    explicit PhoneServiceDouble(std::ostream* echo = nullptr) : log(echo)
    {
        const char* argv[] = {"phone-double"};
        mServer.init(1, argv);
        mService.addResource(&mCalls);
        mService.addResource(&mDtmfTones);
        mServer.addService(mService);
        mServer.start();
        mCalls.setInterceptor([this](const std::string& method, const std::string&, kelp::BraxRequest&,
                                     kelp::BraxResponse& response) {
            if (method != "GET") {
                return false;
            }
            std::lock_guard<std::mutex> guard(mMutex);
            kelp::BraxResponse::send(response, mCallsStatus, mCallsBody, 0);
            return true;
        });
        mDtmfTones.setInterceptor([this](const std::string&, const std::string&, kelp::BraxRequest&,
                                         kelp::BraxResponse& response) {
            kelp::BraxResponse::send(response, mToneStatus.load(), "{}", 0);
            return true;
        });
        const std::string host = mServer.getHost();
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        const std::string entry = "phone=" + shown + ":" + std::to_string(mServer.getPort());
        ::setenv("BRAX_SERVICE_MAP", entry.c_str(), 1);
    }

    ~PhoneServiceDouble()
    {
        ::unsetenv("BRAX_SERVICE_MAP");
        mServer.stop(true);
    }

    PhoneServiceDouble(const PhoneServiceDouble&) = delete;
    PhoneServiceDouble& operator=(const PhoneServiceDouble&) = delete;

    // What GET "/phone/calls/" answers from now on.
    void setCalls(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mCallsStatus = status;
        mCallsBody = body;
    }
    // The status a posted tone is answered with.
    void setToneStatus(int status) { mToneStatus = status; }

    vyn::testing::RequestLog log;

private:
    std::mutex mMutex;
    int mCallsStatus = 200;
    std::string mCallsBody = R"({"data": []})";
    std::atomic<int> mToneStatus{200};
    vyn::testing::SimResource mCalls{"calls", log};
    vyn::testing::SimResource mDtmfTones{"dtmfTones", log};
    kelp::WsService mService{"phone"};
    kelp::BraxServer mServer{"phone", 0};
};

} // namespace selkra::test
