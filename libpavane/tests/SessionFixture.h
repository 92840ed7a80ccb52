#pragma once

// Test fixture: a configured head unit, recording listeners and the server delegate.

#include "libpavane/Sources/Core/CarPlayServerCallbacks.h"
#include "libpavane/Sources/Core/IAP2overCarPlayManager.h"
#include "libpavane/tests/ContextManagerFixture.h"
#include "libpavane/tests/HeadUnitProperty.h"
#include "libpavane/tests/RecordingListeners.h"
#include "platform/iap2service/LinkController.h"

#include <memory>

namespace pavanetest {

// The context manager with a configured head unit and recording listeners, and the fixture's
// AirPlay server wired to the server delegate as the receiver thread wires its own, so that
// the stand-in's phone drives the framework's delegates.
class SessionFixture : public ContextManagerFixture {
protected:
    void SetUp() override
    {
        ContextManagerFixture::SetUp();
        mProperty = makeHeadUnit();
        mManager->setHUProperty(mProperty);
        mManager->setSessionListener(mSessionListener);
        mManager->setCommandListener(mCommandListener);
        mManager->setAudioStreamListener(mAudioListener);
        mManager->setScreenStreamListener(mScreenListener);
        AirPlayReceiverServerDelegate delegate{};
        delegate.context = this;
        delegate.control_f = CarPlayServerCallbacks::handleControl;
        delegate.copyProperty_f = CarPlayServerCallbacks::handleCopyProperty;
        delegate.setProperty_f = CarPlayServerCallbacks::handleSetProperty;
        delegate.sessionCreated_f = CarPlayServerCallbacks::handleSessionCreated;
        delegate.sessionFailed_f = CarPlayServerCallbacks::handleSessionFailed;
        AirPlayReceiverServerSetDelegate(mServer, &delegate);
        // The transport exists from the first server start on; made here so that its set-up
        // calls are not counted against a case.
        IAP2overCarPlayTransport::getInstance();
        IAP2::clearRecordedCalls();
    }

    void TearDown() override
    {
        if (airplay::testing::Phone::session() != nullptr) {
            airplay::testing::Phone::endSession();
        }
        mManager->setCommandListener(nullptr);
        mManager->setAudioStreamListener(nullptr);
        mManager->setScreenStreamListener(nullptr);
        mManager->setHUProperty(nullptr);
        mManager->setClientModel(std::string());
        ContextManagerFixture::TearDown();
    }

    CallRecord mRecord;
    std::shared_ptr<RecordingSessionListener> mSessionListener = std::make_shared<RecordingSessionListener>(mRecord);
    std::shared_ptr<RecordingCommandListener> mCommandListener = std::make_shared<RecordingCommandListener>(mRecord);
    std::shared_ptr<RecordingAudioListener> mAudioListener = std::make_shared<RecordingAudioListener>(mRecord);
    std::shared_ptr<RecordingScreenListener> mScreenListener = std::make_shared<RecordingScreenListener>(mRecord);
    std::shared_ptr<CarPlayHUProperty> mProperty;
};

} // namespace pavanetest
