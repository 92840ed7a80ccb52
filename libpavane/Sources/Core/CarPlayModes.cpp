// Mode changes and states between the phone and the head unit, and their AirPlay records.

#include "libpavane/Sources/Core/CarPlayModes.h"

#include "libpavane/Sources/Core/LogUtils.h"

namespace {

struct Named {
    int32_t value;
    const char* name;
};

template <size_t N>
const char* nameIn(const Named (&table)[N], int32_t value)
{
    for (const Named& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return "?";
}

CarPlayEntity keptEntity(int32_t value)
{
    return (value == kCarPlayEntity_Controller || value == kCarPlayEntity_Accessory) ? static_cast<CarPlayEntity>(value)
                                                                                     : kCarPlayEntity_NotApplicable;
}

CarPlaySpeechMode keptSpeechMode(int32_t value)
{
    return (value == kCarPlaySpeechMode_None || value == kCarPlaySpeechMode_Speaking ||
            value == kCarPlaySpeechMode_Recognizing)
               ? static_cast<CarPlaySpeechMode>(value)
               : kCarPlaySpeechMode_NotApplicable;
}

// Fills one resource of the request; `screen` tells the log lines which resource it is.
void convertResource(const CarPlayResourceChanges& in, AirPlayResourceChange& out, bool screen)
{
    switch (in.getType()) {
    case kCarPlayTransferType_Take:
        out.type = in.getType();
        out.priority = in.getPriority();
        out.takeConstraint = in.getTakeConstraint();
        out.borrowOrUnborrowConstraint = in.getBorrowOrUnborrowConstraint();
        break;
    case kCarPlayTransferType_Borrow:
        out.type = in.getType();
        out.priority = in.getPriority();
        out.borrowOrUnborrowConstraint = in.getBorrowOrUnborrowConstraint();
        break;
    case kCarPlayTransferType_Untake:
    case kCarPlayTransferType_Unborrow:
        out.type = in.getType();
        break;
    default:
        return;
    }
    if (in.getType() != kCarPlayTransferType_Borrow && in.getType() != kCarPlayTransferType_Unborrow) {
        return;
    }
    if (!in.getBorrowOrUnborrowBorrowID().empty()) {
        out.borrowID = in.getBorrowOrUnborrowBorrowID().c_str();
        CPLOG(kLogLevelInfo, screen ? "%s: screen borrowID = %s\n" : "%s: mainAudio borrowID = %s\n",
              "changeModes_Internal", out.borrowID);
    } else {
        CPLOG(kLogLevelError,
              screen ? "%s: screen borrow ID is empty. (borrowID = nullptr)\n"
                     : "%s: main audio borrow ID is empty. (borrowID = nullptr)\n",
              "changeModes_Internal");
    }
}

} // namespace

const char* entityName(int32_t entity)
{
    static const Named kNames[] = {{0, "n/a"}, {1, "controller"}, {2, "accessory"}};
    return nameIn(kNames, entity);
}

const char* speechModeName(int32_t mode)
{
    static const Named kNames[] = {{0, "n/a"}, {-1, "none"}, {1, "speaking"}, {2, "recognizing"}};
    return nameIn(kNames, mode);
}

const char* triStateName(int32_t value)
{
    static const Named kNames[] = {{0, "n/a"}, {-1, "false"}, {1, "true"}};
    return nameIn(kNames, value);
}

const char* transferTypeName(int32_t type)
{
    static const Named kNames[] = {{0, "n/a"}, {1, "take"}, {2, "untake"}, {3, "borrow"}, {4, "unborrow"}};
    return nameIn(kNames, type);
}

const char* transferPriorityName(int32_t priority)
{
    static const Named kNames[] = {{0, "n/a"}, {100, "niceToHave"}, {500, "userInitiated"}};
    return nameIn(kNames, priority);
}

const char* constraintName(int32_t constraint)
{
    static const Named kNames[] = {{0, "n/a"}, {100, "anytime"}, {500, "userInitiated"}, {1000, "never"}};
    return nameIn(kNames, constraint);
}

CarPlayModeState::CarPlayModeState(CarPlayEntity screen, CarPlayEntity permScreen, CarPlayEntity mainAudio,
                                   CarPlayEntity permMainAudio, CarPlayEntity phoneCall, CarPlayEntity speech,
                                   CarPlaySpeechMode speechMode, CarPlayEntity turnByTurn)
    : mScreen(screen), mPermScreen(permScreen), mMainAudio(mainAudio), mPermMainAudio(permMainAudio),
      mPhoneCall(phoneCall), mTurnByTurn(turnByTurn), mSpeech(speech), mSpeechMode(speechMode)
{
    CPLOG(kLogLevelTrace, "%s constructor (Screen=%u/%u, Audio=%u/%u, Phone=%u, Speech=%u/%u, TBT=%u)",
          "CarPlayModeState", static_cast<unsigned>(mScreen), static_cast<unsigned>(mPermScreen),
          static_cast<unsigned>(mMainAudio), static_cast<unsigned>(mPermMainAudio), static_cast<unsigned>(mPhoneCall),
          static_cast<unsigned>(mSpeech), static_cast<unsigned>(mSpeechMode), static_cast<unsigned>(mTurnByTurn));
}

CarPlayModeState::~CarPlayModeState()
{
    CPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayModeState");
}

CarPlayModeState CarPlayModeState::fromAirPlay(const AirPlayModeState& state)
{
    return CarPlayModeState(keptEntity(state.screen), keptEntity(state.permScreen), keptEntity(state.mainAudio),
                            keptEntity(state.permMainAudio), keptEntity(state.phoneCall), keptEntity(state.speech),
                            keptSpeechMode(state.speechMode), keptEntity(state.turnByTurn));
}

CarPlayResourceChanges::CarPlayResourceChanges()
{
    CPLOG(kLogLevelTrace, "%s constructor", "CarPlayResourceChanges");
}

CarPlayResourceChanges::CarPlayResourceChanges(CarPlayTransferType type) : mType(type)
{
    CPLOG(kLogLevelTrace, "%s constructor (type:%d)", "CarPlayResourceChanges", static_cast<int>(type));
}

CarPlayResourceChanges::~CarPlayResourceChanges()
{
    CPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayResourceChanges");
}

void CarPlayResourceChanges::setTakeResourceChanges(CarPlayTransferPriority priority, CarPlayConstraint takeConstraint,
                                                    CarPlayConstraint borrowConstraint)
{
    mType = kCarPlayTransferType_Take;
    mPriority = priority;
    mTakeConstraint = takeConstraint;
    mBorrowOrUnborrowConstraint = borrowConstraint;
}

void CarPlayResourceChanges::setUntakeResourceChanges()
{
    mType = kCarPlayTransferType_Untake;
    mPriority = kCarPlayTransferPriority_NotApplicable;
    mTakeConstraint = kCarPlayConstraint_NotApplicable;
    mBorrowOrUnborrowConstraint = kCarPlayConstraint_NotApplicable;
}

void CarPlayResourceChanges::setBorrowResourceChanges(CarPlayTransferPriority priority,
                                                      CarPlayConstraint borrowConstraint, const std::string& borrowID)
{
    mType = kCarPlayTransferType_Borrow;
    mPriority = priority;
    mTakeConstraint = kCarPlayConstraint_NotApplicable;
    mBorrowOrUnborrowConstraint = borrowConstraint;
    mBorrowOrUnborrowBorrowID = borrowID;
}

void CarPlayResourceChanges::setUnborrowResourceChanges(const std::string& borrowID)
{
    mType = kCarPlayTransferType_Unborrow;
    mPriority = kCarPlayTransferPriority_NotApplicable;
    mTakeConstraint = kCarPlayConstraint_NotApplicable;
    mBorrowOrUnborrowConstraint = kCarPlayConstraint_NotApplicable;
    mBorrowOrUnborrowBorrowID = borrowID;
}

CarPlayModeChanges::CarPlayModeChanges()
{
    CPLOG(kLogLevelTrace, "%s constructor", "CarPlayModeChanges");
}

CarPlayModeChanges::~CarPlayModeChanges()
{
    CPLOG(kLogLevelTrace, "%s destructor\n", "~CarPlayModeChanges");
}

AirPlayModeChanges CarPlayModeChanges::toAirPlay() const
{
    AirPlayModeChanges out{};
    convertResource(mScreen, out.screen, true);
    convertResource(mMainAudio, out.mainAudio, false);
    if (mSpeech != kCarPlaySpeechMode_NotApplicable) {
        out.speech = mSpeech;
    }
    if (mPhoneCall != kCarPlayTriState_NotApplicable) {
        out.phoneCall = mPhoneCall;
    }
    if (mTurnByTurn != kCarPlayTriState_NotApplicable) {
        out.turnByTurn = mTurnByTurn;
    }
    return out;
}
