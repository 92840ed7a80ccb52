// The phone's player application settings (equalizer, repeat, shuffle, scan): read once a
// connection, after the first registration pass or when the phone's addressed player changes,
// as a chain of requests that fills one fixed record (attributes, their values, the current
// values, the values' texts) and hands it to the application as one block; then the settings'
// notification is registered. The application sets a value; unless the phone reports the
// change itself within 50 ms, the head unit reports the value it set.
//
// The record is changed only under the channel lock: the kit's answers, the notifications and
// the check job reach it from other contexts than the worker that runs the fetch.

#include "portal/osal/common/qjosal_lock.h"
#include "quenta/media/qjmedia_internal.h"
#include "quenta/runtime/qjfree.h"

#include <quenta/qjosal_heap.h>
#include <quenta/qjutils.h>

#include "quenta/base/qjcheck.h"

#include <cstring>

namespace quenta::media {
namespace {

// Delay between an accepted set and the check that may report it; settingSet() queues the job with
// it.
constexpr uint32_t kSettingsCheckMs = 50;
// Stands in a setting's count while its value list is requested but not yet answered. It cannot be
// mistaken for a real count, since valuesAnswered() keeps at most four values.
constexpr uint8_t kAsked = 255;
// Per attribute (equalizer, repeat, shuffle, scan): function id = AVRCP value + base, and the
// room of its value list.
constexpr uint32_t kBase[4] = {49, 51, 55, 58};
// Base plus room gives adjoining id ranges that do not overlap: 50 to 51, 52 to 55, 56 to 58 and
// 59 to 61. A change to one base or room must keep them apart, or attributeOfFid() would pick the
// wrong attribute.
constexpr uint8_t kRoom[4] = {2, 4, 3, 3};
// Event ids count from 1 while mask bits count from 0, hence the minus one.
constexpr uint16_t kEventPlayerSetting = 1u << (AVRCP_EID_APP_SETTING_CHANGED - 1);

void takeChannelLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPend(channel().channelSema, QJOSAL_INFINITE), "channelSema pend");
}

void giveChannelLock()
{
    QJ_CHECK(kModule, QJOSAL_SemaPost(channel().channelSema), "channelSema post");
}

using ChannelLock = QJOSAL_ScopedLock<takeChannelLock, giveChannelLock>;

// The next step of the fetch is posted as a signal rather than called, so the request to the kit
// is made later from handleSettingsSignal() and not under the channel lock held by the poster.
void post(uint32_t code, const void* data)
{
    if (postSignal(code, QJMEDIA_FID_NONE, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
}

uint8_t* recordStart()
{
    return reinterpret_cast<uint8_t*>(channel().meta.pPlayerSettings);
}

// Bytes of the block taken so far, from the record's header to the next free byte. It gives both
// the length to send and the room left for texts, and needs a record in place because it subtracts
// the two pointers.
uint32_t used()
{
    return static_cast<uint32_t>(channel().meta.playerSettingsArea - recordStart());
}

// The function id of an AVRCP value; a value the attribute does not have reads as off.
uint32_t fidOf(int attribute, uint8_t value)
{
    // Value 1 is off for each attribute, so 0, 1 and anything above the highest all map to base +
    // 1. For repeat, 3 gives 54, while 7 gives 52.
    const uint8_t highest[4] = {2, 4, 3, 3};
    return kBase[attribute] + (value >= 2 && value <= highest[attribute] ? value : 1);
}

// The attribute of a set function's id, -1 for none.
int attributeOfFid(uint32_t fid)
{
    // The base itself belongs to the attribute below: 55 is not above shuffle's base of 55, so the
    // search goes on and finds it as repeat's last id, 51 + 4.
    for (int i = 3; i >= 0; --i) {
        if (fid > kBase[i] && fid <= kBase[i] + kRoom[i]) {
            return i;
        }
    }
    return -1;
}

// Ends the fetch, whether complete or cut short, and does nothing when no record exists. It takes
// the channel lock itself, so the callers here have let go of theirs first.
void sendSettings(uint32_t status)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    {
        ChannelLock lock;
        QJMEDIA_PlayerSettings* record = m.pPlayerSettings;
        if (record == nullptr) {
            return;
        }
        MEDIA_LOG(QJLOG_LEVEL_INFO, "Sending player settings structure to application, status %d",
                  static_cast<int>(status));
        // A list that was requested but never answered goes out as empty; otherwise the
        // application would read the marker 255 as a number of values.
        for (QJMEDIA_PlayerSetting& s : record->setting) {
            if (s.count == kAsked) {
                s.count = 0;
            }
        }
        record->status = status;
        // Must be taken before the pointers are cleared, as used() works from both of them. Only
        // the filled part of the block is sent, not its full size.
        const uint16_t length = static_cast<uint16_t>(used());
        // With the pointers cleared, a late answer finds no record and is dropped,
        // freePlayerSettings() cannot free the block that was handed over, and
        // startPlayerSettings() may begin a new fetch.
        m.pPlayerSettings = nullptr;
        m.playerSettingsArea = nullptr;
        if (!sendData(QJMEDIA_DATA_PLAYER_SETTINGS, record, length, QJMEDIA_FID_NONE)) {
            return;
        }
    }
    m.eventsToRegister = static_cast<uint16_t>(m.eventsToRegister | kEventPlayerSetting);
    registerAllNotifications();
}

// Drops the texts of all attributes, including those already received, so the application sees
// either a full set or none. The value lists and current values stay, and the text bytes remain in
// the block and count towards its length.
void resetTexts()
{
    ChannelLock lock;
    if (QJMEDIA_PlayerSettings* record = channel().meta.pPlayerSettings) {
        for (QJMEDIA_PlayerSetting& s : record->setting) {
            s.texts = nullptr;
        }
    }
}

// Asks for the values of the next attribute that has a list, then for the current values.
void nextValues()
{
    ChannelLock lock;
    QJMEDIA_PlayerSettings* record = channel().meta.pPlayerSettings;
    if (record == nullptr) {
        return;
    }
    uint8_t mask = 0;
    for (uint16_t i = 0; i < 4; ++i) {
        QJMEDIA_PlayerSetting& s = record->setting[i];
        // A list pointer with a zero count means the phone has the attribute but its values are
        // not yet requested. Setting the marker before posting lets valuesAnswered() tell which
        // attribute the answer is for, so one request is outstanding at a time.
        if (s.values != nullptr && s.count == 0) {
            s.count = kAsked;
            const uint16_t attribute = static_cast<uint16_t>(i + 1);
            post(kGetSettingsInfo1, &attribute);
            return;
        }
        if (s.count != 0) {
            mask = static_cast<uint8_t>(mask | (1u << i));
        }
    }
    // Reached when no list is left to ask for. Bit i stands for attribute i + 1, so a phone with
    // values for repeat and shuffle only gives the mask 2 + 4 = 6.
    post(kGetSettingsInfo2, &mask);
}

// Asks for the texts of the next attribute with values, or sends the record when all are known.
void nextTexts()
{
    {
        ChannelLock lock;
        AvrcpMeta& m = channel().meta;
        QJMEDIA_PlayerSettings* record = m.pPlayerSettings;
        if (record == nullptr) {
            return;
        }
        for (uint16_t i = 0; i < 4; ++i) {
            QJMEDIA_PlayerSetting& s = record->setting[i];
            if (s.count != 0 && s.texts == nullptr) {
                // The pointer is set before the texts arrive: textsAnswered() writes them at this
                // same place and only then moves playerSettingsArea on. Being non-null, it also
                // marks the attribute as asked, so the next pass goes on to the following one.
                s.texts = reinterpret_cast<char*>(m.playerSettingsArea);
                const uint16_t attribute = static_cast<uint16_t>(i + 1);
                post(kGetSettingsInfo3, &attribute);
                return;
            }
        }
    }
    sendSettings(QJSTATUS_OK);
}

void attributesAnswered(uint16_t attrMask)
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Settings attr result");
    {
        ChannelLock lock;
        AvrcpMeta& m = channel().meta;
        if (m.pPlayerSettings == nullptr) {
            return;
        }
        for (int i = 0; i < 4; ++i) {
            // Each list gets its full room up front, before the phone has said how many values it
            // has, so the lists sit together ahead of the texts. All four attributes take 12
            // entries, 48 bytes. Mask bits above the fourth are ignored.
            if ((attrMask & (1u << i)) != 0) {
                m.pPlayerSettings->setting[i].values = reinterpret_cast<uint32_t*>(m.playerSettingsArea);
                m.playerSettingsArea += kRoom[i] * sizeof(uint32_t);
            }
        }
    }
    nextValues();
}

// The values of the attribute asked for: what fits its list is kept. An attribute without values
// loses its list, so that it is done and never asked for again.
void valuesAnswered(uint8_t num, const uint8_t* values)
{
    {
        ChannelLock lock;
        QJMEDIA_PlayerSettings* record = channel().meta.pPlayerSettings;
        if (record == nullptr) {
            return;
        }
        // The answer's arguments do not name their attribute, so it is found by the marker that
        // nextValues() left in count.
        int asked = -1;
        for (int i = 0; i < 4 && asked < 0; ++i) {
            if (record->setting[i].count == kAsked && record->setting[i].values != nullptr) {
                asked = i;
            }
        }
        if (asked < 0) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Setting values that were not asked for, ignored");
            return;
        }
        QJMEDIA_PlayerSetting& s = record->setting[asked];
        // The list has exactly kRoom entries and other data follows it in the block, so a longer
        // answer must be cut. Five repeat values would be kept as four.
        const uint8_t kept = values != nullptr ? std::min(num, kRoom[asked]) : 0;
        if (kept < num) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Phone sent %d values for setting %d, %d kept", num, asked + 1, kept);
        }
        for (uint8_t k = 0; k < kept; ++k) {
            // Lists hold function ids, not AVRCP values: shuffle values 1, 2 and 3 are stored as
            // 56, 57 and 58. handleValueTexts() subtracts the base again.
            s.values[k] = values[k] + kBase[asked];
        }
        s.count = kept;
        if (kept == 0) {
            s.values = nullptr;
        }
    }
    nextValues();
}

void currentAnswered(const AvrcpPlayerSettings& current)
{
    {
        ChannelLock lock;
        QJMEDIA_PlayerSettings* record = channel().meta.pPlayerSettings;
        if (record == nullptr) {
            return;
        }
        const uint8_t values[4] = {current.eq, current.repeat, current.shuffle, current.scan};
        for (int i = 0; i < 4; ++i) {
            // Attributes missing from the answer keep the zero from the record's creation, which
            // is not the id of any setting value.
            if ((current.attrMask & (1u << i)) != 0) {
                record->setting[i].current = values[i] + kBase[i];
            }
        }
    }
    nextTexts();
}

void textsAnswered(const AvrcpAdvParms& adv)
{
    MEDIA_LOG(QJLOG_LEVEL_INFO, "Settings attr text check");
    {
        ChannelLock lock;
        AvrcpMeta& m = channel().meta;
        if (m.pPlayerSettings == nullptr) {
            return;
        }
        const uint32_t room = QJMEDIA_PLAYER_SETTINGS_SIZE - used();
        uint32_t offset = 0;
        const uint8_t num = std::min<uint8_t>(adv.p.attrText.num, AVRCP_MAX_SETTING_TEXTS);
        for (uint8_t i = 0; i < num; ++i) {
            const AvrcpSettingText& t = adv.p.attrText.txt[i];
            if (m.utf8Accepted == 0 && t.charSet != AVRCP_CHARSET_UTF8) {
                continue;
            }
            // The four spare bytes cover the terminating zero and the up to three bytes added
            // after the loop, so playerSettingsArea stays inside the block and room cannot wrap
            // below zero. With 40 bytes of room, a text of 20 moves offset to 21; one of 15 is
            // then dropped, as 15 + 21 + 4 is not below 40.
            if (t.string != nullptr && t.length + offset + 4 < room) {
                std::memcpy(m.playerSettingsArea + offset, t.string, t.length);
                // The extra byte is the terminator. It is not written here but is already zero
                // from the memset in startPlayerSettings().
                offset += t.length + 1u;
            }
        }
        // An attribute none of whose texts fit keeps an empty text block of its own, as one
        // without texts does, so that the next attribute's texts are not read as its.
        if (offset > 0) {
            // When fewer than five bytes are left, neither branch moves the area. No later text
            // can fit either, so the attributes still to come point at the same untouched zero
            // byte and read as empty.
            m.playerSettingsArea += offset + offset % 4;
        } else if (room >= 5) {
            m.playerSettingsArea += 4;
        }
    }
    nextTexts();
}

void handleGetSettings()
{
    AvrcpAdvancedPdu* pdu = allocCmdPdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        return;
    }
    const BtStatus status = AVRCP_CtListPlayerSettingAttrs(&channel().avrcpChannel, pdu);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_CtListPlayerSettingAttrs: %u", static_cast<unsigned>(status));
    // While a request is pending its PDU must stay allocated, and the answer continues the chain
    // through playerSettingsAnswered(). With any other status the PDU is released here.
    if (status != BT_STATUS_PENDING) {
        freePdu(pdu);
    }
}

// A step of the fetch: no PDU or a refusal of the kit sends the record with its status.
template <typename Send>
void fetchStep(const char* name, Send send, uint32_t refusedStatus, uint32_t noPduStatus)
{
    AvrcpAdvancedPdu* pdu = allocCmdPdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        sendSettings(noPduStatus);
        return;
    }
    // The call is made before this function returns, so locals that a caller's lambda captured by
    // reference still exist.
    const BtStatus status = send(&channel().avrcpChannel, pdu);
    MEDIA_LOG(QJLOG_LEVEL_INFO, "%s: %u", name, static_cast<unsigned>(status));
    if (status != BT_STATUS_PENDING) {
        freePdu(pdu);
        sendSettings(refusedStatus);
    }
}

void handleValueTexts(uint16_t attribute)
{
    // The values are copied out under the lock and the request is made without it, because
    // fetchStep() may end in sendSettings(), which takes the lock. The record may also have gone
    // since the signal was posted, hence the null check.
    U8 values[4] = {};
    U8 count = 0;
    {
        ChannelLock lock;
        QJMEDIA_PlayerSettings* record = channel().meta.pPlayerSettings;
        if (record == nullptr || attribute < 1 || attribute > 4) {
            return;
        }
        const QJMEDIA_PlayerSetting& s = record->setting[attribute - 1];
        // Bounds the copy to the four entries of the local array, even if count still holds the
        // marker 255.
        count = std::min<uint8_t>(s.count, kRoom[attribute - 1]);
        for (U8 k = 0; k < count; ++k) {
            values[k] = static_cast<U8>(s.values[k] - kBase[attribute - 1]);
        }
    }
    fetchStep(
        "AVRCP_CtGetPlayerSettingValueTxt",
        [attribute, count, &values](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) {
            return AVRCP_CtGetExtPlayerSettingValueTxt(c, pdu, static_cast<U8>(attribute), count, values);
        },
        QJSTATUS_NO_CONNECTION, QJSTATUS_NO_MEMORY);
}

void handleSetPSV(const Signal& s)
{
    // Attribute id and AVRCP value, as packed by mediaControlSettings(); the 1 passed to the kit
    // is the number of such pairs.
    const U8 pair[2] = {s.eventData[0], s.eventData[1]};
    AvrcpAdvancedPdu* pdu = allocCmdPdu();
    if (pdu == nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Could not allocate a PDU");
        functionComplete(s.fid, QJSTATUS_NO_MEMORY);
        return;
    }
    const BtStatus status = AVRCP_CtSetPlayerSettingValues(&channel().avrcpChannel, pdu, 1, pair);
    if (status == BT_STATUS_PENDING) {
        // An accepted request leaves the function open as pending, whereas both failure paths
        // complete it at once: no memory when there is no PDU, busy for any refusal by the kit.
        addPending(s.fid, 0);
        MEDIA_LOG(QJLOG_LEVEL_INFO, "AVRCP_CtSetPlayerSettingValues status %u", static_cast<unsigned>(status));
        return;
    }
    freePdu(pdu);
    functionComplete(s.fid, QJSTATUS_BUSY);
}

// 50 ms after the phone accepted a set: the value is reported unless the phone reported a
// change of the attribute meanwhile.
Boolean settingsCheckCallback(void* param)
{
    const auto arg = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(param));
    const uint8_t id = static_cast<uint8_t>(arg >> 8);
    const uint8_t count = static_cast<uint8_t>(arg);
    const uint32_t fid = arg >> 16;
    StackGuard guard;
    Channel& ch = channel();
    // The job belongs to the state in which the set was accepted. If the update id has changed or
    // ctrlState is no longer 3, its value must not be reported.
    if (id != ch.update.id.id || ch.ctrlState != 3) {
        return FALSE;
    }
    const int attribute = attributeOfFid(fid);
    if (attribute < 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Incorrect FID (%d) from doing player settings", static_cast<int>(fid));
        return FALSE;
    }
    // updatePlayerSettings() raises this count for a report that carries no function id. A
    // difference from the count taken in settingSet() means the phone has already reported this
    // attribute.
    if (ch.meta.settingChangeCount[attribute] != count) {
        return FALSE;
    }
    AvrcpPlayerSettings values{};
    values.attrMask = static_cast<U16>(1u << attribute);
    const uint8_t value = static_cast<uint8_t>(fid - kBase[attribute]);
    uint8_t* fields[4] = {&values.eq, &values.repeat, &values.shuffle, &values.scan};
    *fields[attribute] = value;
    // Deduplication keeps a value that was already reported from going out twice. Passing the
    // function id ties the update to the set and leaves the change count alone, so it is not taken
    // for a report by the phone.
    updatePlayerSettings(values, true, fid);
    return FALSE;
}

} // namespace

// A non-null record is the mark of a fetch in progress, so a second start is refused until
// sendSettings() or freePlayerSettings() clears it. False can also mean that the allocation
// failed.
bool startPlayerSettings()
{
    ChannelLock lock;
    AvrcpMeta& m = channel().meta;
    if (m.pPlayerSettings != nullptr) {
        return false;
    }
    auto* record = static_cast<QJMEDIA_PlayerSettings*>(QJOSAL_Malloc(QJMEDIA_PLAYER_SETTINGS_SIZE));
    if (record == nullptr) {
        return false;
    }
    // The chain relies on the zeros: null lists and texts and zero counts mean not asked yet, and
    // the zero bytes behind the header end the texts copied there.
    std::memset(record, 0, QJMEDIA_PLAYER_SETTINGS_SIZE);
    m.pPlayerSettings = record;
    m.playerSettingsArea = reinterpret_cast<uint8_t*>(record) + sizeof(QJMEDIA_PlayerSettings);
    return true;
}

void freePlayerSettings()
{
    Channel& ch = channel();
    // The lock is built on this semaphore, so without it there is nothing to take and the function
    // must leave before ChannelLock.
    if (ch.channelSema == nullptr) {
        return;
    }
    ChannelLock lock;
    quenta::freeOptional(ch.meta.pPlayerSettings);
    ch.meta.pPlayerSettings = nullptr;
    ch.meta.playerSettingsArea = nullptr;
    ch.meta.playerSettingsRequested = 0;
}

void playerSettingsAnswered(const AvrcpCallbackParms& parms, const AvrcpAdvParms& adv, bool timedOut)
{
    // Without attributes or value lists there is nothing useful to show, so a failure there is
    // sent as an error. Once the lists are complete, a failure costs only the current values or
    // the texts, and the record still goes out as OK.
    const bool basic = adv.op == AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS || adv.op == AVRCP_PDU_LIST_PLAYER_SETTING_VALUES;
    if (timedOut || parms.status != BT_STATUS_SUCCESS) {
        if (basic) {
            MEDIA_LOG(QJLOG_LEVEL_WARNING, "Failed to check basic player setting info, send error info");
            sendSettings(QJSTATUS_ERROR);
        } else {
            MEDIA_LOG(QJLOG_LEVEL_WARNING,
                      "Failed to check basic player setting values or texts, send the available info");
            resetTexts();
            sendSettings(QJSTATUS_OK);
        }
        return;
    }
    switch (adv.op) {
    case AVRCP_PDU_LIST_PLAYER_SETTING_ATTRS:
        attributesAnswered(adv.p.attrMask);
        break;
    case AVRCP_PDU_LIST_PLAYER_SETTING_VALUES:
        valuesAnswered(adv.p.attrValues.num, adv.p.attrValues.values);
        break;
    case AVRCP_PDU_GET_PLAYER_SETTING_VALUE:
        currentAnswered(adv.p.setting);
        break;
    // Any other operation is read as a texts answer, so callers must pass on only the operations
    // of this fetch.
    default:
        textsAnswered(adv);
        break;
    }
}

void updatePlayerSettings(const AvrcpPlayerSettings& values, bool dedup, uint32_t fid)
{
    Channel& ch = channel();
    AvrcpMeta& m = ch.meta;
    ChannelLock lock;
    // During a fetch a report is dropped whole: the stored value and the change count also stay as
    // they were.
    if (m.pPlayerSettings != nullptr) {
        MEDIA_LOG(QJLOG_LEVEL_INFO,
                  "Player settings are being checked, wait for this to complete before informing of values");
        return;
    }
    static const char* const kSame[4] = {"INTERIM eq value same, ignored", "INTERIM repeat value same, ignored",
                                         "INTERIM shuffle value same, ignored", "INTERIM scan value same, ignored"};
    const uint8_t given[4] = {values.eq, values.repeat, values.shuffle, values.scan};
    for (int i = 0; i < 4; ++i) {
        if ((values.attrMask & (1u << i)) == 0) {
            continue;
        }
        const uint32_t id = fidOf(i, given[i]);
        // The comparison is with the id last reported, after fidOf() has mapped it, so two
        // different out-of-range values also count as the same. Without dedup, an unchanged value
        // is sent again.
        if (dedup && id == m.settingValues[i]) {
            MEDIA_LOG(QJLOG_LEVEL_INFO, "%s", kSame[i]);
            continue;
        }
        m.settingValues[i] = id;
        if (fid == QJMEDIA_FID_NONE) {
            ++m.settingChangeCount[i];
        }
        // The update codes must follow each other in the order equalizer, repeat, shuffle, scan,
        // because the code is the first one plus the index.
        sendUpdate(QJMEDIA_UPDATE_EQUALIZER + static_cast<uint32_t>(i), id, ch.update.data, fid);
    }
}

void settingSet(uint32_t fid)
{
    Channel& ch = channel();
    const int attribute = attributeOfFid(fid);
    if (attribute < 0) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unhandled function %d", static_cast<int>(fid));
        return;
    }
    // Everything the job needs travels in its one argument: function id from bit 16 up, update id
    // in bits 8 to 15, change count in the low byte. Function 53 with id 2 and count 7 gives
    // 0x350207, which settingsCheckCallback() takes apart again.
    const uint32_t arg = fid << 16 | static_cast<uint32_t>(ch.update.id.id) << 8 | ch.meta.settingChangeCount[attribute];
    queueModuleJob(kSettingsCheckMs, settingsCheckCallback,
                          reinterpret_cast<void*>(static_cast<uintptr_t>(arg)));
}

void handleSettingsSignal(const Signal& s)
{
    uint16_t attribute = 0;
    switch (s.code) {
    case kGetSettings:
        handleGetSettings();
        break;
    case kGetSettingsInfo1:
        // The signal carries its data as plain bytes, so the 16-bit attribute is copied out in the
        // same form nextValues() and nextTexts() posted it. The mask of the current-values step is
        // a single byte.
        std::memcpy(&attribute, s.eventData, sizeof attribute);
        fetchStep(
            "AVRCP_CtListPlayerSettingValues",
            [attribute](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) {
                return AVRCP_CtListPlayerSettingValues(c, pdu, static_cast<U8>(attribute));
            },
            QJSTATUS_ERROR, QJSTATUS_ERROR);
        break;
    case kGetSettingsInfo2: {
        const uint8_t mask = s.eventData[0];
        fetchStep(
            "AVRCP_CtGetPlayerSettingValues",
            [mask](AvrcpChannel* c, AvrcpAdvancedPdu* pdu) { return AVRCP_CtGetPlayerSettingValues(c, pdu, mask); },
            QJSTATUS_ERROR, QJSTATUS_ERROR);
        break;
    }
    case kGetSettingsInfo3:
        std::memcpy(&attribute, s.eventData, sizeof attribute);
        handleValueTexts(attribute);
        break;
    case kSetPSV:
        handleSetPSV(s);
        break;
    default:
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "Unknown Event");
        break;
    }
}

BtStatus mediaControlSettings(const QJMEDIA_MediaControl_t& control)
{
    if (control.function < QJMEDIA_CONTROL_EQUALIZER || control.function > QJMEDIA_CONTROL_SCAN) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    const int attribute = static_cast<int>(control.function - QJMEDIA_CONTROL_EQUALIZER);
    // The value must be an id of the very attribute being controlled. Repeat with 57 is refused,
    // as 57 belongs to shuffle, and an id outside all ranges gives -1, which matches no attribute.
    if (attributeOfFid(control.value) != attribute) {
        return BT_STATUS_NOT_SUPPORTED;
    }
    // Converts to what goes to the phone, where attributes count from 1: repeat with id 54 becomes
    // the pair 2, 3. The function id itself travels with the signal, for completing the request
    // later.
    const uint8_t data[2] = {static_cast<uint8_t>(attribute + 1), static_cast<uint8_t>(control.value - kBase[attribute])};
    if (postSignal(kSetPSV, control.value, data) != QJSTATUS_OK) {
        MEDIA_LOG(QJLOG_LEVEL_WARNING, "qjmedia_PostIESignalOnQ failed");
    }
    return BT_STATUS_PENDING;
}

} // namespace quenta::media
