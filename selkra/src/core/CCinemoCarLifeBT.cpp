// The engine's Bluetooth module: the phone's address, pairing and hands-free answers.

#include "selkra/src/core/CCinemoCarLifeBT.h"

#include "selkra/src/core/CCarLifeSession.h"
#include "selkra/src/core/CCinemoCarLifeInput.h"
#include "selkra/src/core/CarLifeCallbackTarget.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/Log.h"

#include <cstring>
#include <string>

namespace {

// Keeps the phone's address and pass key in fixed buffers and turns pairing, hands-free and mute
// events into messages on the engine's Bluetooth interface. Outgoing pairing and hands-free
// connection messages carry the head unit's address, read from CHeadUnit for the occasion, while
// the stored phone address is compared and logged. Without mBluetooth the sends are skipped, but
// the state is still recorded. The last call state lives in the session, shared by
// onHFPNotification and onTelephoneIdle, so that a repeated state is not sent twice.
constexpr const char* kBluetoothLog = "selkra/src/core/CCinemoCarLifeBT";

#define BT_LOG(level, ...) CARLIFE_LOG(kBluetoothLog, level, __VA_ARGS__)
// `what` must be a string literal, since it is joined to the format text at compile time.
#define BT_TRACE(what) BT_LOG(plumex::kTraceInfo, "[CARLIFE] %s " what, __func__)

// Six pairs of digits and five colons: 6 * 2 + 5 = 17. mPhoneAddress has 18 bytes for this and the
// terminator, so the two must change together.
constexpr std::size_t kAddressLength = 17;
constexpr std::size_t kPassKeyLength = 6;
// The key that brings the phone's call screen forward on some call-state changes.
constexpr int kCallScreenKey = 29;

// The first `most` characters of `text`, terminated; `to` holds most + 1 bytes.
void copyCut(char* to, const char* text, std::size_t most)
{
    // strnlen stops at `most`, so a longer text is cut: of 20 characters with a limit of 17, 17
    // are copied and the terminator goes to to[17]. `text` must not be null; the callers replace
    // null first.
    const std::size_t length = strnlen(text, most);
    std::memcpy(to, text, length);
    to[length] = '\0';
}

// Passing a null pointer to a %s format is undefined, so log lines print this text instead.
const char* addressOrNull(const char* text)
{
    return text == nullptr ? "<NULL>" : text;
}

} // namespace

// The core is not owned and the call-state handlers use it without a check: it must be non-null
// and outlive this module.
CCinemoCarLifeBT::CCinemoCarLifeBT(CarLifeCallbackTarget* core) : mCore(core) {}

void CCinemoCarLifeBT::shutdown()
{
    mBluetooth.reset();
    std::memset(mPhoneAddress, 0, sizeof(mPhoneAddress));
    std::memset(mPassKey, 0, sizeof(mPassKey));
}

void CCinemoCarLifeBT::setBtAddress(const char* address)
{
    // Only the first seven characters count, in lower case: "unknown" and "unknown device" both
    // become the placeholder address, as null does.
    if (address == nullptr || std::strncmp(address, "unknown", 7) == 0) {
        address = kUnknownAddress;
    }
    copyCut(mPhoneAddress, address, kAddressLength);
}

// Null clears the key, and a longer one is cut: "12345678" is kept as "123456".
void CCinemoCarLifeBT::setPassKey(const char* passKey)
{
    copyCut(mPassKey, passKey == nullptr ? "" : passKey, kPassKeyLength);
}

// The statuses used here are 0 from onStartBtAutoPair, 1 for a pairing request and 2 for a phone
// that is already connected.
void CCinemoCarLifeBT::sendPairInfo(int32_t status)
{
    // Both strings need names of their own: `info` holds only pointers into them, which must stay
    // valid until SendBTPairInfo returns.
    const std::string address = CHeadUnit::get_instance()->getHuBtAddress();
    const std::string name = CHeadUnit::get_instance()->getCalFriendlyName();
    CinemoCarLifeBTPairInfo info{};
    info.address = address.c_str();
    info.passKey = info.hash = info.randomizer = info.uuid = "";
    info.name = name.c_str();
    info.status = status;
    if (status == 1) {
        BT_LOG(plumex::kTraceInfo, "[CARLIFE] request to pair: address(%s), name(%s)", info.address, info.name);
    }
    if (mBluetooth) {
        mBluetooth->SendBTPairInfo(info);
    }
}

void CCinemoCarLifeBT::onBtPairResp(int status)
{
    // The incoming status is not the one sent: 0 is answered with 2, 1 with 1, and other values
    // are only logged.
    switch (status) {
    case 0:
        BT_LOG(plumex::kTraceInfo, "[CARLIFE] already connected\n");
        sendPairInfo(2);
        break;
    case 1:
        sendPairInfo(1);
        break;
    default:
        BT_LOG(plumex::kTraceInfo, "[CARLIFE] status not defined: %d\n", status);
        break;
    }
}

void CCinemoCarLifeBT::onStartBtAutoPair(const char* address)
{
    // The address is stored before the answer goes out, because onMDBtPairReady later compares the
    // reported address with it.
    setBtAddress(address);
    sendPairInfo(0);
}

// Asks for pairing only when the phone reports the address already stored. The comparison is
// case-sensitive, null counts as a mismatch, and a mismatch leaves the stored address unchanged.
void CCinemoCarLifeBT::onMDBtPairReady(const char* address)
{
    // The 17 characters and the terminator: a longer text is another phone's.
    if (address != nullptr && std::strncmp(address, mPhoneAddress, kAddressLength + 1) == 0) {
        onBtPairResp(1);
    } else {
        BT_LOG(plumex::kTraceWarning, "[CARLIFE] Bt address of MD is not matched: (%s) != (%s)", addressOrNull(address),
               mPhoneAddress);
    }
}

void CCinemoCarLifeBT::identifyBtStatus()
{
    const std::string address = CHeadUnit::get_instance()->getHuBtAddress();
    BT_LOG(plumex::kTraceInfo, "[CARLIFE] SendBTStartIdentifyReq: %s", address.c_str());
    if (mBluetooth) {
        mBluetooth->SendBTStartIdentifyReq(address.c_str());
    }
}

void CCinemoCarLifeBT::onBtAuthInfo(const char* passKey)
{
    setPassKey(passKey);
    // The pass key authenticates the pairing: only its length is written out.
    BT_LOG(plumex::kTraceInfo, "[CARLIFE]  ==> ssp passkey: %s\n", std::string(std::strlen(mPassKey), '*').c_str());
}

void CCinemoCarLifeBT::onHFPConnectionStatus(const char* address, int status)
{
    // The phone's address is recorded even when the status is outside 0 to 2 and nothing is sent.
    setBtAddress(address);
    BT_LOG(plumex::kTraceInfo, "[CARLIFE] status: %d", status);
    if (status < 0 || status > 2) {
        return;
    }
    const std::string headUnit = CHeadUnit::get_instance()->getHuBtAddress();
    CinemoCarLifeBTHFPConnection connection{};
    connection.status = status;
    connection.address = headUnit.c_str();
    connection.name = "";
    if (mBluetooth) {
        mBluetooth->SendBTHFPConnectionStatus(connection);
    }
}

// Translates the call state into the indication type: 0 to 4, 1 to 3, 3 to 2 and 4 to 1; other
// states are dropped. Going from 0 to 1 sends type 3, stores 1 and presses the call screen key; a
// second 1 does neither.
void CCinemoCarLifeBT::onHFPNotification(const char* address, int state)
{
    CCarLifeSession* session = mCore->session();
    const int current = session->mHfpCallState.load();
    BT_LOG(plumex::kTraceInfo, "[CARLIFE]  ==> hfp current status: %d\n", current);
    setBtAddress(address);
    const std::string headUnit = CHeadUnit::get_instance()->getHuBtAddress();
    CinemoCarLifeBTHFPIndication indication{};
    indication.address = headUnit.c_str();
    bool pressCallKey = false;
    switch (state) {
    case 0:
        indication.type = 4;
        break;
    case 1:
        indication.type = 3;
        pressCallKey = true;
        break;
    case 3:
        indication.type = 2;
        pressCallKey = true;
        break;
    case 4:
        indication.type = 1;
        break;
    default:
        return;
    }
    // A repeated state ends here, before the indication and the key, though the address above has
    // been refreshed.
    if (current == state) {
        return;
    }
    if (indication.type == 4) {
        BT_LOG(plumex::kTraceInfo,
               "[CARLIFE] SendBTHFPIndication: CINEMO_CARLIFE_BT_HFP_INDICATION_TYPE_NOCALLACTIVE\n");
    } else if (indication.type == 1) {
        BT_LOG(plumex::kTraceInfo, "[CARLIFE] SendBTHFPIndication: CINEMO_CARLIFE_BT_HFP_INDICATION_TYPE_NEWCALL\n");
    }
    // Stored even when there is no interface to send through, so the same state arriving again
    // still counts as a repeat.
    session->mHfpCallState = state;
    if (mBluetooth) {
        mBluetooth->SendBTHFPIndication(indication);
    }
    // Held to the end of the method, so the input module cannot be destroyed between the null
    // check and the key press.
    const auto modulesHeld = mCore->lockModules();
    CCinemoCarLifeInput* input = mCore->input();
    if (pressCallKey && input != nullptr) {
        input->onKeyEvent(kCallScreenKey);
    }
}

void CCinemoCarLifeBT::onTelephoneIdle()
{
    // Nothing is sent for this reset. A following state 0 is then a repeat, while a following
    // state 1 counts as a change.
    mCore->session()->mHfpCallState = 0;
}

void CCinemoCarLifeBT::onDTMFCodeRequest(char code)
{
    // The code is printed as a number: the key '5' appears as 53 in ASCII.
    BT_LOG(plumex::kTraceInfo, "[CARLIFE] MD BD Address : %s, DTMF Code : %d", mPhoneAddress, code);
}

void CCinemoCarLifeBT::onCallRequest(const char* phoneNumber)
{
    BT_LOG(plumex::kTraceInfo, "[CARLIFE] MD BT Address : %s, Phone Number : %s\n", mPhoneAddress,
           addressOrNull(phoneNumber));
}

void CCinemoCarLifeBT::onIncomingCallRequest()
{
    BT_TRACE("Enter");
    BT_TRACE("Exit");
}

void CCinemoCarLifeBT::onCallTerminate()
{
    BT_TRACE("Enter");
    BT_TRACE("Exit");
}

void CCinemoCarLifeBT::onCallReject()
{
    BT_TRACE("Enter");
    BT_TRACE("Exit");
}

void CCinemoCarLifeBT::onMute(char mute)
{
    BT_LOG(plumex::kTraceInfo, "[CARLIFE] MD BD Address : %s, Mute Status : %d", mPhoneAddress, mute);
    // Only kept here; the phone learns it when onHFPStatusResponse is called.
    mMute = mute;
}

void CCinemoCarLifeBT::onHFPStatusResponse()
{
    if (mBluetooth) {
        // Reports the value of the latest onMute, or 0 if there has been none.
        mBluetooth->SendBTHFPStatusResponse(CinemoCarLifeBTHFPStatusResponse{mMute, 1});
    }
}

void CCinemoCarLifeBT::sendHFPResponse(int32_t command, int value)
{
    if (mBluetooth) {
        mBluetooth->SendBTHFPResponse(CinemoCarLifeBTHFPResponse{1, command, value});
    }
}

#undef BT_TRACE
#undef BT_LOG
