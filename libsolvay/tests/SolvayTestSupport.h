#pragma once
// The library's settings for a test process.

#include "libsolvay/thread/SolvayApi.h"
#include "platform/btapp/StandIn.h"
#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/iap/IapPhone.h"
#include "testsupport/TestIsolation.h"
#include "testsupport/WaitFor.h"
#include "testsupport/ScopedSetting.h"
#include "testsupport/SemaphoreSet.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace solvay::test {

// The iAP lock's key of this test process.
inline int isolatedSemaphoreKey()
{
    return zorv::test::SemaphoreSet::keyOf(0x5F1);
}

inline void removeSemaphore()
{
    zorv::test::SemaphoreSet::removeSetOf(isolatedSemaphoreKey());
}

// The library's settings for a test process: a semaphore key of its own, short waits, the
// proxy socket in the process's temporary folder. The key's set is cleared first: the key comes
// from the process id, and a set an earlier process of this id left behind would be taken for
// this case's.
inline void isolateSettings()
{
    removeSemaphore();
    ::setenv("IAP_SEMAPHORE_KEY", std::to_string(isolatedSemaphoreKey()).c_str(), 1);
    ::setenv("SOLVAY_WAIT_DIVISOR", "1000", 1);
    ::setenv("SOLVAY_TESSAR_PROXY", (zorv::test::isolatedSettings().baseDir + "/tessarproxy").c_str(), 1);
}

// A fresh library and fresh stand-ins for every case; the slots a case registered are ended
// and freed after it.
class SolvayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        isolateSettings();
        // The engine's configuration sets these for its process, as on the head unit (a
        // library folder that exists only there): each case gives them back as it found them.
        mEngineSettings.keep("CINEMO_PLUGIN_INIT");
        mEngineSettings.keep("LD_LIBRARY_PATH");
        btapp::StandIn::instance().reset();
        mediasdk::StandIn::instance().reset();
        mediasdk::IapPhone::instance().reset();
        solvay_construct();
        // The credentials outlive sessions; each case starts without any.
        const unsigned char none[120] = {};
        solvay_handle_wifi_credential_information(none, sizeof(none));
    }
    void TearDown() override
    {
        // A slot is freed once its worker has ended (a slow one may outlast terminate's joins).
        for (int id : {0, 1, 2, 3, 4, 5, 7, 9}) {
            solvay_terminate(id);
            EXPECT_TRUE(zorv::test::waitFor(
                [id] { return solvay_find_service_id(id) == nullptr || solvay_remove_service_id(id) == 0; }));
        }
        btapp::StandIn::instance().reset();
        mediasdk::StandIn::instance().reset();
        mediasdk::IapPhone::instance().reset();
        removeSemaphore();
    }
    // A socket path of this process for a slot.
    static std::string socketPath(const std::string& name)
    {
        return zorv::test::isolatedSettings().baseDir + "/" + name;
    }

    zorv::test::ScopedSettings mEngineSettings;
};

} // namespace solvay::test
