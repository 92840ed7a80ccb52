// The phone bridges' sends: call commands, DTMF tones, the microphone mute and the maker's icon.

#include "vynd/jorn/PhoneBridge.h"

#include "vynd/common/VynLog.h"

#include <cstring>
#include <string>

namespace vyn {

// Each method hands one record to sendToPeer with its message id and byte size, so the destination
// is the peer of whichever bridge it is called on; kPacketBufferSize is passed each time, and
// nothing here depends on whether the send worked.
void CPhoneBridge::sendCallStateTransitions(const stCallStateRransitions& transition)
{
    sendToPeer(qlm::E_CALL_STATE_TRANSITIONS, &transition, sizeof(transition), kPacketBufferSize);
    // The number may fill its array with no closing zero, so strnlen stops at the array's size and
    // the copy gives %s a terminated string.
    const std::string number(transition.phoneNumber, strnlen(transition.phoneNumber, sizeof(transition.phoneNumber)));
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] Send call state transition data phoneNumber=%s operation=%d", mName.c_str(),
            number.c_str(), transition.operation);
}

void CPhoneBridge::sendRequestDTMF(const stRequestSendDTMFTones& tones)
{
    sendToPeer(qlm::E_REQUEST_DTMF, &tones, sizeof(tones), kPacketBufferSize);
    VYN_LOG(kLogInfo, "[VYN][Jorn][%s] Send Request DTMF Tones data", mName.c_str());
}

void CPhoneBridge::sendBraxPhoneInstances(const unsigned int& micMuteState)
{
    stPhoneInstances record{};
    record.micMuteStateOnOff = micMuteState;
    sendToPeer(qlm::E_PHONE_INSTANCES, &record, sizeof(record), kPacketBufferSize);
}

void CPhoneBridge::sendOemIconPresent(const bool& present)
{
    const uint8_t value = present ? 1 : 0;
    sendToPeer(qlm::E_OEM_ICON_PRESENT, &value, 1, kPacketBufferSize);
    VYN_LOG(kLogVerbose, "[VYN][Jorn][%s] SEND OEM ICON PRESENT, isOEMIconPresent: %d", mName.c_str(), value);
}

} // namespace vyn
