#pragma once

// The telephony values and text fields shared by the call and phone-instance elements.

#include "vynd/phone/WordTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The telephony values that the CarPlay and HiCar processes report and take, shared by the call,
// conference, call-command and phone-instance elements, and the text fields of their records.
namespace vyn {

// State of a call or conference: 3 is a call being connected, 5 a held one.
enum eCallStatusParam : int32_t {
    callDisconnected = 0,
    callDialling = 1,
    callRinging = 2,
    callConnecting = 3,
    callActive = 4,
    callHeld = 5,
    callDisconnecting = 6,
};

// An operation that the phone offers for a call; 0 stands for none.
enum eCallOptionsType : int32_t {
    callOptionNone = 0,
    callOptionHangup = 1,
    callOptionAccept = 2,
    callOptionReject = 3,
    callOptionHold = 4,
    callOptionResume = 5,
    callOptionJoin = 6,
    callOptionRespHold = 7,
};

// The words of the call options, which calls and the phone instance share.
inline const WordTable<eCallOptionsType>& callOptionWords()
{
    static const WordTable<eCallOptionsType> words{
        {callOptionHangup, "hangup"}, {callOptionAccept, "accept"}, {callOptionReject, "reject"},
        {callOptionHold, "hold"},     {callOptionResume, "resume"}, {callOptionJoin, "join"},
        {callOptionRespHold, "resp_hold"}};
    return words;
}

enum CallType : int32_t { callTypeVoice = 0, callTypeConference = 1 };

// The phone's network registration; 7 is the value before any report (no word).
enum eRegistrationStatus : int32_t {
    registrationUnknown = 0,
    registrationRegistered = 4,
    registrationRoaming = 5,
    registrationNotSet = 7,
};

// The text of a record field: up to its first zero byte or the end of the field.
template <std::size_t N>
std::string recordText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Copies a text into a zero-filled record field, at most N - 1 characters and a zero.
template <std::size_t N>
void copyRecordText(char (&field)[N], const std::string& text)
{
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

} // namespace vyn
