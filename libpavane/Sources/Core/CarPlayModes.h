#pragma once

// Ownership of screen, main audio and application states between phone and head unit.

#include "platform/airplay/AirPlayModes.h"

#include <cstdint>
#include <string>

// Ownership of the screen, main audio and application states between the phone (controller)
// and the head unit (accessory). The AirPlay library uses the same numbers for the same
// meanings, so values pass through unchanged.

enum CarPlayEntity : int32_t {
    kCarPlayEntity_NotApplicable = 0,
    kCarPlayEntity_Controller = 1,
    kCarPlayEntity_Accessory = 2,
};

enum CarPlaySpeechMode : int32_t {
    kCarPlaySpeechMode_NotApplicable = 0,
    kCarPlaySpeechMode_None = -1,
    kCarPlaySpeechMode_Speaking = 1,
    kCarPlaySpeechMode_Recognizing = 2,
};

enum CarPlayTriState : int32_t {
    kCarPlayTriState_NotApplicable = 0,
    kCarPlayTriState_False = -1,
    kCarPlayTriState_True = 1,
};

enum CarPlayTransferType : int32_t {
    kCarPlayTransferType_NotApplicable = 0,
    kCarPlayTransferType_Take = 1,
    kCarPlayTransferType_Untake = 2,
    kCarPlayTransferType_Borrow = 3,
    kCarPlayTransferType_Unborrow = 4,
};

enum CarPlayTransferPriority : int32_t {
    kCarPlayTransferPriority_NotApplicable = 0,
    kCarPlayTransferPriority_NiceToHave = 100,
    kCarPlayTransferPriority_UserInitiated = 500,
};

enum CarPlayConstraint : int32_t {
    kCarPlayConstraint_NotApplicable = 0,
    kCarPlayConstraint_Anytime = 100,
    kCarPlayConstraint_UserInitiated = 500,
    kCarPlayConstraint_Never = 1000,
};

// Display names of the values, "?" for any other value.
const char* entityName(int32_t entity);
const char* speechModeName(int32_t mode);
const char* triStateName(int32_t value);
const char* transferTypeName(int32_t type);
const char* transferPriorityName(int32_t priority);
const char* constraintName(int32_t constraint);

// Who owns what now.
class CarPlayModeState {
public:
    // The argument order differs from the field order.
    CarPlayModeState(CarPlayEntity screen, CarPlayEntity permScreen, CarPlayEntity mainAudio,
                     CarPlayEntity permMainAudio, CarPlayEntity phoneCall, CarPlayEntity speech,
                     CarPlaySpeechMode speechMode, CarPlayEntity turnByTurn);
    CarPlayModeState(const CarPlayModeState& other) = default;
    CarPlayModeState& operator=(const CarPlayModeState& other) = default;
    ~CarPlayModeState();

    // Entities 1 and 2 and speech modes -1, 1 and 2 are kept; every other value becomes 0.
    static CarPlayModeState fromAirPlay(const AirPlayModeState& state);

    void setScreen(CarPlayEntity value) { mScreen = value; }
    CarPlayEntity getScreen() const { return mScreen; }
    void setPermScreen(CarPlayEntity value) { mPermScreen = value; }
    CarPlayEntity getPermScreen() const { return mPermScreen; }
    void setMainAudio(CarPlayEntity value) { mMainAudio = value; }
    CarPlayEntity getMainAudio() const { return mMainAudio; }
    void setPermMainAudio(CarPlayEntity value) { mPermMainAudio = value; }
    CarPlayEntity getPermMainAudio() const { return mPermMainAudio; }
    void setPhoneCall(CarPlayEntity value) { mPhoneCall = value; }
    CarPlayEntity getPhoneCall() const { return mPhoneCall; }
    void setTurnByTurn(CarPlayEntity value) { mTurnByTurn = value; }
    CarPlayEntity getTurnByTurn() const { return mTurnByTurn; }
    void setSpeech(CarPlayEntity value) { mSpeech = value; }
    CarPlayEntity getSpeech() const { return mSpeech; }
    void setSpeechMode(CarPlaySpeechMode value) { mSpeechMode = value; }
    CarPlaySpeechMode getSpeechMode() const { return mSpeechMode; }

private:
    CarPlayEntity mScreen = kCarPlayEntity_NotApplicable;
    CarPlayEntity mPermScreen = kCarPlayEntity_NotApplicable;
    CarPlayEntity mMainAudio = kCarPlayEntity_NotApplicable;
    CarPlayEntity mPermMainAudio = kCarPlayEntity_NotApplicable;
    CarPlayEntity mPhoneCall = kCarPlayEntity_NotApplicable;
    CarPlayEntity mTurnByTurn = kCarPlayEntity_NotApplicable;
    CarPlayEntity mSpeech = kCarPlayEntity_NotApplicable;
    CarPlaySpeechMode mSpeechMode = kCarPlaySpeechMode_NotApplicable;
};

// A requested transfer of one resource.
class CarPlayResourceChanges {
public:
    CarPlayResourceChanges();
    explicit CarPlayResourceChanges(CarPlayTransferType type);
    CarPlayResourceChanges(const CarPlayResourceChanges& other) = default;
    CarPlayResourceChanges& operator=(const CarPlayResourceChanges& other) = default;
    ~CarPlayResourceChanges();

    void setType(CarPlayTransferType value) { mType = value; }
    CarPlayTransferType getType() const { return mType; }
    void setPriority(CarPlayTransferPriority value) { mPriority = value; }
    CarPlayTransferPriority getPriority() const { return mPriority; }
    void setTakeConstraint(CarPlayConstraint value) { mTakeConstraint = value; }
    CarPlayConstraint getTakeConstraint() const { return mTakeConstraint; }
    void setBorrowOrUnborrowConstraint(CarPlayConstraint value) { mBorrowOrUnborrowConstraint = value; }
    CarPlayConstraint getBorrowOrUnborrowConstraint() const { return mBorrowOrUnborrowConstraint; }
    void setBorrowOrUnborrowBorrowID(const std::string& id) { mBorrowOrUnborrowBorrowID = id; }
    const std::string& getBorrowOrUnborrowBorrowID() const { return mBorrowOrUnborrowBorrowID; }

    // Whole requests; the borrow ID is kept by take and untake.
    void setTakeResourceChanges(CarPlayTransferPriority priority, CarPlayConstraint takeConstraint,
                                CarPlayConstraint borrowConstraint);
    void setUntakeResourceChanges();
    void setBorrowResourceChanges(CarPlayTransferPriority priority, CarPlayConstraint borrowConstraint,
                                  const std::string& borrowID);
    void setUnborrowResourceChanges(const std::string& borrowID);

private:
    CarPlayTransferType mType = kCarPlayTransferType_NotApplicable;
    CarPlayTransferPriority mPriority = kCarPlayTransferPriority_NotApplicable;
    CarPlayConstraint mTakeConstraint = kCarPlayConstraint_NotApplicable;
    CarPlayConstraint mBorrowOrUnborrowConstraint = kCarPlayConstraint_NotApplicable;
    std::string mBorrowOrUnborrowBorrowID;
};

// A complete mode-change request; 0 in speech, phone call or turn-by-turn asks no change.
class CarPlayModeChanges {
public:
    CarPlayModeChanges();
    CarPlayModeChanges(const CarPlayModeChanges& other) = default;
    CarPlayModeChanges& operator=(const CarPlayModeChanges& other) = default;
    ~CarPlayModeChanges();

    void setScreen(const CarPlayResourceChanges& changes) { mScreen = changes; }
    const CarPlayResourceChanges& getScreen() const { return mScreen; }
    void setMainAudio(const CarPlayResourceChanges& changes) { mMainAudio = changes; }
    const CarPlayResourceChanges& getMainAudio() const { return mMainAudio; }
    void setSpeech(CarPlaySpeechMode value) { mSpeech = value; }
    CarPlaySpeechMode getSpeech() const { return mSpeech; }
    void setPhoneCall(CarPlayTriState value) { mPhoneCall = value; }
    CarPlayTriState getPhoneCall() const { return mPhoneCall; }
    void setTurnByTurn(CarPlayTriState value) { mTurnByTurn = value; }
    CarPlayTriState getTurnByTurn() const { return mTurnByTurn; }
    void setReasonStr(const std::string& reason) { mReason = reason; }
    const std::string& getReasonStr() const { return mReason; }

    // The AirPlay request for these changes. Its borrow-ID pointers refer to the texts inside
    // this object, which must outlive the request.
    AirPlayModeChanges toAirPlay() const;

private:
    CarPlayResourceChanges mScreen;
    CarPlayResourceChanges mMainAudio;
    CarPlaySpeechMode mSpeech = kCarPlaySpeechMode_NotApplicable;
    CarPlayTriState mPhoneCall = kCarPlayTriState_NotApplicable;
    CarPlayTriState mTurnByTurn = kCarPlayTriState_NotApplicable;
    std::string mReason;
};
