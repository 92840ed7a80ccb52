// The pass over the known devices and the attempts that every loop of the manager shares.
#include <cstdlib>
#include <string>

#include "common/DeviceText.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/permission/QlmPermission.h"
#include "tarq/policy/QlmController.h"
#include "tarq/reconnect/QlmReconnectManager.h"
#include "tarq/reconnect/QlmReconnector.h"
#include "tarq/reconnect/QlmReconnectorFactory.h"

namespace {

using vosk::kErr;
using vosk::kWarn;

// How a walk over the reconnect list ended.
enum class WalkEnd { Completed, Halted, FirstStop, SecondStop, PresetDone, Suspended };

} // namespace

// Answers for one moment. The walk asks it before acting on an id, because that id comes from a
// copied list or from the preset and may not be among the known devices.
bool QlmReconnectManager::isDeviceKnown(const std::string& _deviceId)
{
    return withKnownList([&](QlmKnownDeviceList& _list) { return _list.findDevice(_deviceId); });
}

bool QlmReconnectManager::hasBluetoothAddress(const std::string& _deviceId)
{
    // The lookup needs somewhere to write the address. Here it matters just whether one was found,
    // so the text is dropped.
    std::string mac;
    return withKnownList([&](QlmKnownDeviceList& _list) { return _list.findMacBTWithDeviceId(_deviceId, mac); });
}

// Tests the state bits that the known list holds for one device and one technology. The callers
// here pass a single SESSION_STATE bit.
bool QlmReconnectManager::isTechInState(const std::string& _deviceId, TECHNOLOGY_e _technology, uint8_t _bits)
{
    return withKnownList(
        [&](QlmKnownDeviceList& _list) { return _list.isTechInDevIDStatusOn(_deviceId, _technology, _bits); });
}

// Copies the ids of the known devices, in list order, into mDevicesReconnList, so that
// reconnectLoop_l can walk them without holding the known-list mutex through attempts that block.
// False means there is nothing to walk. The caller tells the two causes apart by whether the list
// is empty.
bool QlmReconnectManager::initializeReconnList_l()
{
    // Held until the return. std::mutex is not recursive, so code called from here must not take
    // this mutex again.
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mKnownDeviceList->mDevices.size():",
             mKnownDeviceList->mDevices.size());
    mDevicesReconnList.clear();
    const unsigned int lastTriedPosition = getReconnectInfo(RECINFO_LAST_TRIED_POSITION);
    for (const DEVICE& device : mKnownDeviceList->mDevices) {
        const std::string deviceId = getAttributeText(device, ATTR_UNIQUE_ID);
        // A device without an id cannot be looked up later. Leaving it out also means that
        // positions count the copied entries, not the entries of mDevices.
        if (!deviceId.empty()) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mDevicesReconnList.push_back() deviceId:",
                     deviceId);
            mDevicesReconnList.push_back(deviceId);
        }
    }
    if (mDevicesReconnList.empty()) {
        // No known device to reconnect, as after a first start.
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mDevicesReconnList is empty! Return!");
        return false;
    }
    // The position is 1-based and names the last entry visited, so a size equal to it means the
    // list is used up. With 3 devices and position 3 it goes back to 0 and the walk starts at
    // entry 1; with position 2 it stays and the walk starts at entry 3.
    if (mDevicesReconnList.size() <= lastTriedPosition) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                 "(mDevicesReconnList.size() <= lastTriedPosition) is true!", " mDevicesReconnList.size():",
                 mDevicesReconnList.size(), ", lastTriedPosition:", lastTriedPosition);
        // Starting again from the top would need another pass, and the count has reached its
        // limit. The list stays filled here, so reconnectLoop_l logs this end as a warning and not
        // as the quiet case of no known device.
        if (getReconnectInfo(RECINFO_ITER_COUNT) == RECONNECT_TRY_CNT) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                     "There is no slot for iteration! Return!");
            return false;
        }
        setReconnectInfo_l(mReconnectInfo, RECINFO_LAST_TRIED_POSITION, 0);
    }
    return true;
}

// Decides where the coming pass starts and whether the list is built anew. The first pass and a
// resumed one rebuild it. Other later passes reuse the list they have, so a device that became
// known in between is not visited until the next rebuild.
bool QlmReconnectManager::prepare_l()
{
    // Stored before the checks, so it holds even when the preparation fails. mayWaitForClient_l
    // reads this action to decide whether an attempt may wait for a client.
    setReconnectInfo_l(mReconnectInfo, RECINFO_ACTION, RECACT_START);
    const unsigned int itCount = getReconnectInfo(RECINFO_ITER_COUNT);
    // A count equal to RECONNECT_TRY_CNT still passes here. In that case initializeReconnList_l
    // refuses if the list is used up as well.
    if (itCount > RECONNECT_TRY_CNT) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "(itCount > RECONNECT_TRY_CNT) is true! Return!");
        return false;
    }
    if (itCount != 0) {
        // A pass that was not suspended begins again at the first entry. A suspended one keeps its
        // position and goes on behind it: stopped at entry 2 of 4, it resumes at entry 3.
        if (getReconnectInfo(RECINFO_SUSPENDED) == 0) {
            setReconnectInfo_l(mReconnectInfo, RECINFO_LAST_TRIED_POSITION, 0);
            return true;
        }
        // Cleared on use, so that one suspension resumes one pass and the pass after it starts
        // from the top again.
        setReconnectInfo_l(mReconnectInfo, RECINFO_SUSPENDED, 0);
    }
    return initializeReconnList_l();
}

void QlmReconnectManager::incReconnectTryCount_l()
{
    const unsigned int itCount = getReconnectInfo(RECINFO_ITER_COUNT);
    setReconnectInfo_l(mReconnectInfo, RECINFO_ITER_COUNT, itCount + 1);
}

// Runs one pass over the list. For each device it tries projection first, then Bluetooth if that
// is still wanted, and checks after the attempts whether the pass should end. How the walk ended
// then decides what is reported. Each way out goes through sendReconnectDone_l, the early returns
// too, so the end of a pass is reported in every case.
void QlmReconnectManager::reconnectLoop_l()
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG);
    if (!prepare_l()) {
        // Nothing to reconnect (no known device, as after a first start) is no fault.
        const bool nothingKnown = mDevicesReconnList.empty();
        TARQ_LOG(QLM_RECONNECT_MANAGER, nothingKnown ? DLT_LOG_DEBUG : DLT_LOG_WARN,
                 nothingKnown ? "" : kWarn, "prepare_l() failed! Finish reconnect!");
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    // Counted before the walk, so during it the first pass reads 1 and the second reads 2. The
    // tests on the count below, the first-round skip and the pass number given to Bluetooth rely
    // on this.
    incReconnectTryCount_l();
    // The entry after the last one tried. Position 0 gives 1, the first entry.
    const unsigned int start = getReconnectInfo(RECINFO_LAST_TRIED_POSITION) + 1;
    setReconnectInfo_l(mReconnectInfo, RECINFO_LAST_TRIED_POSITION, start);
    if (mDevicesReconnList.size() < start) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "(position > mDevicesReconnList.size()) is true!", " Something wrong happened! Return!");
        // Ends the reconnection in order: as a failed preparation does.
        sendReconnectDone_l(ReconnectEnd::Stops, ReconnectResult::Failed);
        return;
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "Start position : ", start);

    bool lastFailed = true;
    bool presetUsed = false;
    WalkEnd end = WalkEnd::Completed;
    // Asked again around the attempts, because an attempt may block for long in its readiness
    // waits and the request to stop may arrive meanwhile.
    const auto halted = [this]() {
        if (!mUtil.checkReconnectStopConditionBase(false)) {
            return false;
        }
        TARQ_LOG_AS(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "reconnectLoop_l", "halt the Reconnection Loop.");
        return true;
    };
    // Counts from 1 and includes the skipped entries, so it matches the stored position and the
    // position that checkReconnectStopCondition2nd_l tests. The list must not be refilled while
    // this loop runs over it, since that would invalidate the iteration.
    unsigned int position = 0;
    for (const std::string& entry : mDevicesReconnList) {
        ++position;
        if (position < start) {
            continue;
        }
        TECHNOLOGY_e attempted = TECH_MAX;
        // Recorded before the attempt. If the walk is cut short during this device, a resumed pass
        // goes on with the next one and does not repeat this one.
        setReconnectInfo_l(mReconnectInfo, RECINFO_LAST_TRIED_POSITION, position);
        std::string id = entry;
        // A preset id, when not 0, takes the place of the entry, which then merely provides a
        // turn. It is read anew for each entry, so a preset that arrives during the walk takes
        // effect at the next one. It has to be known, but need not be in the copied list.
        const unsigned int presetId = getReconnectInfo(RECINFO_PRESET_DEVICE_ID);
        if (presetId != 0) {
            id = std::to_string(presetId);
            presetUsed = true;
        } else if (id.empty()) {
            lastFailed = true;
            continue;
        }
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "DeviceId to try reconnect : ", id);
        // The copy may date from an earlier pass, and a device may have left the known list since.
        // Such an entry costs its turn but does not end the walk.
        if (!isDeviceKnown(id)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn, "findDevice() false");
            lastFailed = true;
            continue;
        }
        if (halted()) {
            lastFailed = true;
            end = WalkEnd::Halted;
            break;
        }
        // A connected phone is normally passed over. In the second pass it is visited again if no
        // A2DP link exists at all or if this phone has no active projection session. With HFP up,
        // no projection and another phone on A2DP, pass 2 visits it; with projection active and
        // one A2DP link up, it is skipped.
        if (checkDeviceConnected_l(id)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "checkDeviceConnected_l true.");
            const bool visitAgain =
                getReconnectInfo(RECINFO_ITER_COUNT) == 2 && withKnownList([&](QlmKnownDeviceList& _list) {
                    return _list.getConnectedCountOnTechnology(TECH_A2DP_AVRCP) == 0 ||
                           !_list.checkPontiloInActiveSession(id);
                });
            if (!visitAgain) {
                TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                         "check for (m==2), A2DP, Pontilo is false! check for next device! call.. continue.");
                lastFailed = true;
                continue;
            }
        }
        // Stays true when the projection conditions refuse, so a phone that cannot use projection
        // now still gets its Bluetooth attempt.
        bool needBluetooth = true;
        if (checkPontiloReconnectionCondition_l(id, attempted)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                     "checkPontiloReconnectionCondition_l() is true. Go on start Reconnect Pon-Tilo ~");
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "attemptedTechnology:",
                     static_cast<int>(attempted), getTechnologyName(attempted));
            // Results 1 (failed) and 2 (not ready) count alike here. The distinction is of no use
            // to the walk.
            lastFailed = startReconnectPontilo_l(id, attempted, ProjectionAttempt()) != 0;
            needBluetooth = checkNeedToReconnectBtAfterTryPontilo_l(id, attempted, lastFailed);
            if (needBluetooth) {
                TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                         "checkNeedToReconnectBtAfterTryPontilo_l() is true");
            }
        } else {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "checkPontiloReconnectionCondition_l() is false!");
            lastFailed = true;
        }
        if (halted()) {
            end = WalkEnd::Halted;
            break;
        }
        if (needBluetooth && !hasBluetoothAddress(id)) {
            // Known over USB or Wi-Fi only: nothing for Bluetooth to reconnect, which is no fault.
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "No Bluetooth address. No Bluetooth reconnection.");
        } else if (needBluetooth) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                     "needToStartReconnectBT is true. Go to start Reconnect BT ~");
            // TECH_MAX stands for no particular technology. The Bluetooth outcome replaces the
            // projection outcome in lastFailed: a projection that succeeded followed by a
            // Bluetooth attempt that failed leaves true, which a preset then reports as failed.
            const int pass = static_cast<int>(getReconnectInfo(RECINFO_ITER_COUNT));
            lastFailed = startReconnectBT_l(id, TECH_MAX, BluetoothAttempt().InPass(pass).ExitOnAnyOneFail()) != 0;
            // A phone not in reach, or with nothing to reconnect in this pass: the
            // reconnection's usual outcome, which its end reports.
            if (lastFailed) {
                TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "startReconnectBT_l() failed!");
            }
        }
        if (halted()) {
            end = WalkEnd::Halted;
            break;
        }
        // The order of these checks sets which end is recorded when several apply. A pass that has
        // met the first stop condition ends as FirstStop even if it was also working on a preset.
        if (checkReconnectStopCondition1st_l()) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "checkReconnectStopCondition1st_l() is true.",
                     " Break loop with setting meetReconnectStopCondition");
            end = WalkEnd::FirstStop;
            break;
        }
        if (checkReconnectStopCondition2nd_l(position)) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "checkReconnectStopCondition2nd_l() is true.",
                     " Break loop without setting meetReconnectStopCondition2nd");
            end = WalkEnd::SecondStop;
            break;
        }
        // A preset names one device, so after its attempt the remaining entries would just try the
        // same id again.
        if (presetUsed) {
            end = WalkEnd::PresetDone;
            break;
        }
        if (mUtil.checkReconnectStopConditionBase(true)) {
            end = WalkEnd::Suspended;
            break;
        }
    }

    // The count already includes this pass. After passes 1 and 2 it gives false, so another pass
    // may follow; after the third, 3 > 2 gives true.
    const auto countCheck = [this]() {
        if (getReconnectInfo(RECINFO_ITER_COUNT) > 2) {
            TARQ_LOG_AS(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "reconnectLoop_l",
                        "mReconnectTryCount reached to RECONNECT_TRY_CNT. (", RECONNECT_TRY_CNT, ")");
            return true;
        }
        return false;
    };
    bool meetReconnectStopCondition = false;
    bool firstRoundFlags = false;
    // Turns the end of the walk into two decisions: whether the reconnection as a whole is
    // finished, and whether the first-round mark may be set. FirstStop finishes it at once, while
    // Completed, SecondStop and PresetDone finish it when the passes are used up. Halted does so
    // just for a preset with the passes used up, and Suspended leaves it open so that it can
    // resume.
    switch (end) {
    case WalkEnd::Completed:
    case WalkEnd::SecondStop:
        meetReconnectStopCondition = countCheck();
        firstRoundFlags = true;
        break;
    case WalkEnd::FirstStop:
        meetReconnectStopCondition = true;
        firstRoundFlags = true;
        break;
    case WalkEnd::PresetDone:
        meetReconnectStopCondition = countCheck();
        break;
    case WalkEnd::Halted:
        meetReconnectStopCondition = presetUsed && countCheck();
        break;
    case WalkEnd::Suspended:
        break;
    }
    // Set when pass 1 ran to its own end, not when it was halted, suspended or spent on a preset.
    // The call must be made without holding the known-list mutex, which would otherwise be locked
    // twice by the same thread.
    if (firstRoundFlags && getReconnectInfo(RECINFO_ITER_COUNT) == 1) {
        // Takes the known-list mutex itself.
        mKnownDeviceList->setSkipPontiloOnFirstRound(true);
    }
    // Without a preset the pass itself is the task, so it reports success even when no phone
    // connected. With a preset the report follows the last outcome for that device.
    const bool result = presetUsed ? !lastFailed : true;
    sendReconnectDone_l(ReconnectEnd{meetReconnectStopCondition}, ReconnectResult{result});
}

// Decides whether the device may be tried with projection and, through _technology, with which
// one. The checks run from the state of all phones down to this phone and its technology, and the
// first refusal ends them. A refusal after the lookup leaves _technology already written, so
// callers may rely on it just when the result is true.
bool QlmReconnectManager::checkPontiloReconnectionCondition_l(std::string _deviceId, TECHNOLOGY_e& _technology)
{
    const char* method = __func__;
    // Each refusal is a state of the known phones (a session already up, a phone never used
    // with a projection technology), not a fault.
    const auto refuse = [&](const char* _line) {
        TARQ_LOG_AS(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, method, _line);
        return false;
    };
    // These two questions name no phone from the walk: a session that is up or coming up on
    // another phone also rules out a new one here.
    if (withKnownList([](QlmKnownDeviceList& _list) { return _list.checkPontiloSessionConnectedAlready(); })) {
        return refuse("checkPontiloSessionConnectedAlready true!");
    }
    if (withKnownList([](QlmKnownDeviceList& _list) { return _list.checkPontiloSessionConnecting(""); })) {
        return refuse("checkPontiloSessionConnecting true!");
    }
    // The lookup fills a local first, so that a failed lookup leaves the caller's value as it was.
    TECHNOLOGY_e lastConnected = TECH_MAX;
    if (withKnownList([&](QlmKnownDeviceList& _list) {
            return _list.checkPontiloIsLastConnectedAndSupported(_deviceId, lastConnected);
        }) == 0) {
        return refuse("checkPontiloIsLastConnectedAndSupported false!");
    }
    _technology = lastConnected;
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Extracted _lastConnectedTechnology:", static_cast<int>(_technology),
             getTechnologyName(_technology));
    if (mUtilDevice.isTechnologyCLWL(_technology)) {
        return refuse("Not supported CLWL on ReonnectLoop, return false!");
    }
    if (!QlmController::getInstance()->IsPossibleToConnectWithTechnology(_technology)) {
        return refuse("IsPossibleToConnectWithTechnology() is false!");
    }
    if (!withKnownList([&](QlmKnownDeviceList& _list) {
            return _list.checkAvailableWithMaxTelephonySlot(_deviceId, _technology, false);
        })) {
        return refuse("checkAvailableWithMaxTelephonySlot() is false!");
    }
    // Starting this technology would collide with the hands-free link the phone already has, so
    // the existing link is kept.
    if (mUtilDevice.isTechMutuallyExclusiveWithHFP(_technology) &&
        isTechInState(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED)) {
        return refuse("HFP Connected && Technology to try reconnect is mutually exclusive with HFP. Return false!");
    }
    if (!isTechnologyAvailable_l(_deviceId, _technology)) {
        return refuse("isTechnologyAvailable_l() false. return ~");
    }
    // Applies in the first pass alone. In a later pass the same phone goes on to the next check
    // and can be tried with projection after all.
    if (getReconnectInfo(RECINFO_ITER_COUNT) == 1 &&
        withKnownList([&](QlmKnownDeviceList& _list) { return _list.checkSkipPontiloOnFirstRound(_deviceId); })) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO,
                 "checkSkipPontiloOnFirstRound == true. Skip reconnect this device for this round");
        return false;
    }
    if (!QlmPermission::getInstance()->checkReconnectCondition(_technology)) {
        return false;
    }
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "Technology to try reconnect : ", static_cast<int>(_technology));
    return true;
}

// True if the technology, or its counterpart from getPairWireTech, can be used on this phone. A
// technology that is temporarily unavailable thus does not block the attempt while its counterpart
// is supported and available. The caller's technology is not switched: the attempt still starts
// with the one that was asked for.
bool QlmReconnectManager::isTechnologyAvailable_l(std::string _deviceId, TECHNOLOGY_e _technology)
{
    const auto usable = [&](TECHNOLOGY_e _candidate) {
        // The test for TECH_MAX comes first, so that the value for no technology is not looked up
        // in the session states.
        return _candidate != TECH_MAX && isTechInState(_deviceId, _candidate, SESSION_STATE_SUPPORTED) &&
               !isTechInState(_deviceId, _candidate, SESSION_STATE_TEMP_NOT_AVAILABLE);
    };
    if (usable(_technology)) {
        return true;
    }
    // Stays TECH_MAX if no counterpart is filled in, and usable() then answers false.
    TECHNOLOGY_e pair = TECH_MAX;
    mUtilDevice.getPairWireTech(_technology, pair);
    return usable(pair);
}

bool QlmReconnectManager::checkNeedToReconnectBtAfterTryPontilo_l(std::string _deviceId,
                                                                  TECHNOLOGY_e _attemptedTechnology,
                                                                  bool _resultOfPontilo)
{
    // The phone supports a technology that cannot run beside HFP, so a Bluetooth reconnection
    // would work against it.
    if (mUtilDevice.isTechMutuallyExclusiveWithHFP(_attemptedTechnology) &&
        isTechInState(_deviceId, _attemptedTechnology, SESSION_STATE_SUPPORTED)) {
        return false;
    }
    // A phone whose hands-free link is already up gets no Bluetooth attempt from here, nor does
    // one that was tried with wireless Android Auto.
    return !isTechInState(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED) && !_resultOfPontilo &&
           _attemptedTechnology != TECH_ANDROIDAUTO_WIRELESS;
}

// One link is enough to count as connected: an active projection session, HFP or A2DP. A phone
// with A2DP alone is therefore passed over in the first pass. An id that is not known counts as
// not connected.
bool QlmReconnectManager::checkDeviceConnected_l(std::string _deviceId)
{
    return withKnownList([&](QlmKnownDeviceList& _list) {
        if (!_list.findDevice(_deviceId)) {
            TARQ_LOG_AS(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, "checkDeviceConnected_l", kErr, "findDevice false");
            return false;
        }
        return _list.checkPontiloInActiveSession(_deviceId) ||
               _list.isTechInDevIDStatusOn(_deviceId, TECH_HFP, SESSION_STATE_CONNECTED) ||
               _list.isTechInDevIDStatusOn(_deviceId, TECH_A2DP_AVRCP, SESSION_STATE_CONNECTED);
    });
}

bool QlmReconnectManager::isMaxTelephonyAndA2DPConnected_l()
{
    return withKnownList([](QlmKnownDeviceList& _list) { return _list.checkMaxTelephonyAndA2DPConnected_l(); });
}

// Met when the telephony and A2DP links are at their limit and a projection session is up as well.
// Either one alone keeps the walk going, since the other kind of link may still be gained.
bool QlmReconnectManager::checkReconnectStopCondition1st_l()
{
    if (isMaxTelephonyAndA2DPConnected_l() &&
        withKnownList([](QlmKnownDeviceList& _list) { return _list.checkPontiloSessionConnectedAlready(); })) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO,
                 "isMaxTelephonyAndA2DPConnected_l() is true and Pon-tilo session connected already. Return true ~");
        return true;
    }
    return false;
}

// Looks at the third entry of the list and no other. With four phones, two of them on telephony
// and no A2DP link, the walk ends after entry 3 and leaves entry 4 for this pass. It does not
// finish the reconnection by itself; the pass count decides that. A pass that starts behind entry
// 3 cannot meet it.
bool QlmReconnectManager::checkReconnectStopCondition2nd_l(unsigned int _pos)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_pos:", _pos);
    const bool met = _pos == 3 && withKnownList([](QlmKnownDeviceList& _list) {
                         return _list.getConnectedTelephonyDeviceCount() > 1 &&
                                _list.getConnectedCountOnTechnology(TECH_A2DP_AVRCP) == 0;
                     });
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, met ? "condition : OK" : "condition : Not-OK");
    return met;
}

// True when no identified device has a link that is coming up or going down. It stops at the first
// busy device and logs what holds it. An empty known list gives true, and a device without an id
// is not considered.
bool QlmReconnectManager::isPreviousConnectionDone_l()
{
    std::lock_guard<std::mutex> lock(QlmUtil::mMutexForKnownDeviceList);
    for (const DEVICE& device : mKnownDeviceList->mDevices) {
        const std::string id = getAttributeText(device, ATTR_UNIQUE_ID);
        if (id.empty()) {
            continue;
        }
        const char* ongoing = nullptr;
        // Walks the enum values from TECH_CARPLAY_WIRELESS to TECH_HICAR_WIRED, so the projection
        // technologies have to stay one unbroken run between these two. The run is searched for
        // connecting first and for disconnecting afterwards, so if one phone shows both, the log
        // names the connecting.
        for (unsigned tech = TECH_CARPLAY_WIRELESS; tech <= TECH_HICAR_WIRED && ongoing == nullptr; ++tech) {
            if ((device.mSessionState[tech] & SESSION_STATE_CONNECTING) != 0) {
                ongoing = "PP is connecting. deviceId:";
            }
        }
        for (unsigned tech = TECH_CARPLAY_WIRELESS; tech <= TECH_HICAR_WIRED && ongoing == nullptr; ++tech) {
            if ((device.mSessionState[tech] & SESSION_STATE_DISCONNECTING) != 0) {
                ongoing = "PP is disconnecting. deviceId:";
            }
        }
        // One mask for both transitions: for HFP and A2DP it makes no difference to the answer
        // which of the two is under way.
        const uint8_t busy = SESSION_STATE_CONNECTING | SESSION_STATE_DISCONNECTING;
        if (ongoing == nullptr && (device.mSessionState[TECH_HFP] & busy) != 0) {
            ongoing = "HFP is ongoing. deviceId:";
        }
        if (ongoing == nullptr && (device.mSessionState[TECH_A2DP_AVRCP] & busy) != 0) {
            ongoing = "A2DP is ongoing. deviceId:";
        }
        if (ongoing != nullptr) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, ongoing, id);
            return false;
        }
    }
    return true;
}

// Given an object, takes ownership of it in place of the current one; given null, releases the
// current one. Releasing when none is held returns false, so a second release in a row reports
// failure.
bool QlmReconnectManager::setReconnector_l(QlmReconnector* _reconnector)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_pReconnector:",
             reinterpret_cast<uintptr_t>(_reconnector));
    if (_reconnector != nullptr) {
        // The old reconnector is destroyed before the new one is stored, so its destructor does
        // not run while mReconnector already points to the successor. The new object already
        // exists by then, so for a moment there are two.
        if (mReconnector) {
            TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG,
                     "mReconnector is not nullptr. Do release this in previous ~");
            mReconnector.reset();
        }
        mReconnector.reset(_reconnector);
        mReconnector->prepare();
        // Lets the reconnector ask for client readiness during its own run. The call can block for
        // as long as checkReliabilityOnClient_l waits. It captures this manager, so the
        // reconnector must not be run after the manager is gone.
        mReconnector->setCheckReliabilityOnClientCallback(
            [this](TECHNOLOGY_e _technology) { return checkReliabilityOnClient_l(_technology); });
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mReconnector setting successed ~");
        return true;
    }
    if (!mReconnector) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "mReconnector is already nullptr! Check again!");
        return false;
    }
    mReconnector.reset();
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "mReconnector release successed ~");
    return true;
}

// Returns 0 when the attempt succeeded, 1 when it failed or was not allowed, and 2 when the USB
// scan or a client was not ready. The reconnector stays in mReconnector after the return, until a
// later setReconnector_l replaces or releases it.
unsigned int QlmReconnectManager::startReconnectPontilo_l(std::string _deviceId, TECHNOLOGY_e _attemptedTechnology,
                                                          const ProjectionAttempt& _attempt)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, " _deviceId:", _deviceId, ", _isAppReq:", _attempt.fromApp,
             ", _isOnceTry:", _attempt.onceTry, ", _attemptedTechnology:", static_cast<int>(_attemptedTechnology),
             getTechnologyName(_attemptedTechnology), ", _isDedicatedTechnology:", _attempt.dedicated);
    // Asked for wireless technologies too, and before the clients, so a scan that does not finish
    // ends the attempt without a client wait.
    if (!checkReliabilityOnUSB_l()) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "checkReliabilityOnUSB_l() is false! Return timeout!");
        return 2;
    }
    // A technology without clients also ends here with 2, as does an attempt from the user that
    // may not wait for its client.
    if (!checkReliabilityOnClient_l(_attemptedTechnology)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "checkReliabilityOnClient_l() is false! Return timeout!");
        return 2;
    }
    // The two waits above can take long, so a stop that arrived meanwhile is honoured before a new
    // session is begun.
    if (mUtil.checkReconnectStopConditionBase(false)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "halt the Reconnection");
        return 1;
    }
    TECHNOLOGY_e ongoingTechnology = TECH_MAX;
    std::string ongoingId;
    // A session already under way on this same phone does not stand in the way. One on another
    // phone does, because the attempt would compete with it.
    if (withKnownList([&](QlmKnownDeviceList& _list) {
            return _list.getInfoForPontiloOnGoing(ongoingTechnology, ongoingId);
        }) &&
        ongoingId != _deviceId) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_WARN, kWarn, "Another Pontilo session is active! Return FAIL!");
        return 1;
    }
    const ReconnectorKind kind = reconnectorKindOf(_attemptedTechnology);
    if (kind == ReconnectorKind::None) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr,
                 "Unexpected last connected technology : ", static_cast<int>(_attemptedTechnology));
        return 1;
    }
    QlmReconnector* reconnector = QlmReconnectorFactory::create(kind, mCurrentMsg);
    if (reconnector == nullptr || !setReconnector_l(reconnector)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "setReconnector_l() failed! Return!");
        return 1;
    }
    return mReconnector->execute(_deviceId, _attemptedTechnology, _attempt) ? 0 : 1;
}

// Returns 0 for success and 1 for failure, with no separate value for a timeout. Unlike the
// projection attempt, it waits for neither the USB scan nor the clients before it hands over to
// the reconnector.
unsigned int QlmReconnectManager::startReconnectBT_l(std::string _deviceId, TECHNOLOGY_e _technology,
                                                     const BluetoothAttempt& _attempt)
{
    TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_DEBUG, "_deviceId:", _deviceId,
             ", _technology:", static_cast<int>(_technology), getTechnologyName(_technology),
             ", _dedicated:", _attempt.dedicated, ", _iterCount:", _attempt.iterCount,
             ", _reqFromBT:", _attempt.fromBluetooth, ", _exitTechListOnAnyOneFail:", _attempt.exitOnAnyOneFail);
    if (!hasBluetoothAddress(_deviceId)) {
        // Its connect requests would reach the Bluetooth application with no address.
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_INFO, "No Bluetooth address. No Bluetooth reconnection.");
        return 1;
    }
    // Shares mReconnector with the projection attempt, so starting Bluetooth destroys the
    // projection reconnector of the same visit.
    QlmReconnector* reconnector = QlmReconnectorFactory::create(ReconnectorKind::Bluetooth, mCurrentMsg);
    if (reconnector == nullptr || !setReconnector_l(reconnector)) {
        TARQ_LOG(QLM_RECONNECT_MANAGER, DLT_LOG_ERROR, kErr, "setReconnector_l() failed! Return!");
        return 1;
    }
    return mReconnector->execute(_deviceId, _technology, _attempt) ? 0 : 1;
}
