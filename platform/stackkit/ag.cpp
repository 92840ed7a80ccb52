// The scripted phone behind the kit's hands-free unit: an audio gateway with up to seven calls on
// the HF unit's two call lines. It answers the AT lines of HFP 1.8 that the HF layer sends, reports
// every change of a call line as HF_EVENT_CALL_STATE, new incoming and waiting calls as
// HF_EVENT_CALLER_ID, and sets the audio link up after its codec selection (+BCS).

#include "hf_unit.h"

#include <stackkit/ag_control.h>
#include <stackkit/osapi.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace stackkit {
namespace {

// One call as the gateway keeps it in ag.calls, in the order the calls were placed. The index is 1
// to 7 and unique among current calls, because freeIndex gives out only unused ones. The line is
// 1, 2, or 0 while no call line is free for it.
struct Call {
    U8 index;
    U8 status;
    U8 direction; // 0 outgoing, 1 incoming
    std::string number;
    U8 type;
    bool multiparty;
    U8 line;
};

struct Failure {
    std::string prefix;
    U8 cmeError;
};

// A result line scripted for the next command with a prefix, in place of the gateway's own.
struct ResultScript {
    std::string prefix;
    std::string result;
};

// What the HF unit was last told of one line. The default value means a line without a call, so a
// line whose call has gone compares as changed and is reported as HF_CALL_STATUS_NONE.
struct LineReport {
    U8 state = HF_CALL_STATUS_NONE;
    bool multiparty = false;
};

// Under the stack lock.
struct Gateway {
    // The default has both bits tested here set: 0x040, which makes reportLines queue a call
    // listing, and 0x200, which lets offerAudio negotiate a codec.
    U32 features = 0x3EF;
    U32 holdFeatures = 0x3F;
    U16 version = 0x0107;
    std::string charsets = "(\"UTF-8\",\"GSM\",\"IRA\",\"UCS2\")";
    U16 preferredCodec = 2;
    // Scripted failures, each used up by the first line that starts with its prefix. agLine looks
    // through ignored, then failures, then answers, and takes the first match in the order they
    // were added.
    std::vector<Failure> failures;
    // Prefixes of lines the phone leaves unanswered once each.
    std::vector<std::string> ignored;
    std::vector<ResultScript> answers;
    std::vector<Call> calls;
    HfChannel* channel = nullptr;
    std::string lastDialled;
    bool audioUp = false;
    U16 audioCodec = 0;
    // Set between offering a codec and its confirmation, so that only a confirmation that follows
    // an offer from offerAudio sets the audio link up.
    bool audioWanted = false;
    // Indexed by line number, so entries 1 and 2 are the ones compared. Entry 0 stands for calls
    // without a line and is never reported.
    LineReport reported[3];
    // The index the next placed call is listed under, 0 for the lowest free one.
    U8 nextIndex = 0;
};

Gateway ag;
// Guards only the text of received lines, apart from the stack lock, so the log can be read and
// cleared without HfLock. Where both are held, HfLock is taken first, as in STACKKIT_AgReset.
std::mutex receivedMutex;
std::string received;

// A plain membership test: true when the status is one of those listed. It says nothing about
// whether a call is over.
bool ended(U8 status, std::initializer_list<U8> statuses)
{
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// The index a new call is listed under: the one a test asked for once, while it is free, else the
// lowest free one (0 when all seven are taken).
U8 freeIndex()
{
    const U8 asked = ag.nextIndex;
    // The request is cleared before it is checked, so it is spent even if the index is taken or
    // the call is then refused. With calls 1 and 3 present, asking for 3 yields 2, and the next
    // call again gets the lowest free index.
    ag.nextIndex = 0;
    if (asked >= 1 && asked <= 7 &&
        std::none_of(ag.calls.begin(), ag.calls.end(), [&](const Call& c) { return c.index == asked; })) {
        return asked;
    }
    for (U8 index = 1; index <= 7; ++index) {
        if (std::none_of(ag.calls.begin(), ag.calls.end(), [&](const Call& c) { return c.index == index; })) {
            return index;
        }
    }
    return 0;
}

Call* callOf(U8 index)
{
    for (Call& c : ag.calls) {
        if (c.index == index) {
            return &c;
        }
    }
    return nullptr;
}

// Finds the earliest placed call in one of the statuses, or null. The pointer leads into ag.calls,
// so it must not be used after a call has been added or removed.
Call* callWith(std::initializer_list<U8> statuses)
{
    for (Call& c : ag.calls) {
        if (ended(c.status, statuses)) {
            return &c;
        }
    }
    return nullptr;
}

// Drops every call in one of the statuses without telling the HF unit. The caller has to run
// reportLines afterwards, which notices the emptied line.
void removeWith(std::initializer_list<U8> statuses)
{
    ag.calls.erase(std::remove_if(ag.calls.begin(), ag.calls.end(),
                                  [&](const Call& c) { return ended(c.status, statuses); }),
                   ag.calls.end());
}

// A call keeps the line it was given; a call that found both lines taken has none (0) and is
// reported only by its caller id, without a line (255), until a line is free again. Multiparty
// calls share line 1.
U8 lineOf(const Call& call)
{
    return call.line;
}

void assignLines()
{
    for (Call& c : ag.calls) {
        if (c.multiparty) {
            c.line = 1;
        }
    }
    for (Call& c : ag.calls) {
        if (c.line != 0) {
            continue;
        }
        for (U8 line = 1; line <= 2 && c.line == 0; ++line) {
            if (std::none_of(ag.calls.begin(), ag.calls.end(), [&](const Call& o) { return o.line == line; })) {
                c.line = line;
            }
        }
    }
}

void reportCaller(const Call& call, U8 line);
void reportText(U8 event, const char* text);

// The current calls as AT+CLCC lists them, ended by the listing's end.
void listCalls()
{
    // Works on a copy, so that sorting by index leaves the placing order in ag.calls alone.
    // callWith and assignLines depend on that order.
    std::vector<Call> calls = ag.calls;
    std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.index < b.index; });
    for (const Call& c : calls) {
        reportCaller(c, lineOf(c));
    }
    reportText(HF_EVENT_CALLER_ID_COMPLETE, nullptr);
}

// With enhanced call status the HF layer's call manager lists the calls itself after every change
// of a call line, so that the host learns each call's number and direction.
void listLater()
{
    // The connection is checked when the pass runs, not when it is queued, because the phone may
    // have disconnected in between. The command is written to the log here without going through
    // agLine, so scripted silences, failures and answers are not used up by it.
    hfLater([] {
        if (ag.channel != nullptr && hfRegistered(ag.channel)) {
            // The guard ends with this block, before listCalls reports anything. The mutex is not
            // recursive, so a report handler that read the log while it was held would block.
            std::lock_guard<std::mutex> lock(receivedMutex);
            received += "AT+CLCC\n";
        }
        if (ag.channel != nullptr && hfRegistered(ag.channel)) {
            listCalls();
        }
    });
}

// Tells the HF unit of every line whose state changed.
void reportLines()
{
    // Without a connection nothing is compared or remembered, so calls changed meanwhile still
    // count as unreported at the next run with a channel.
    if (ag.channel == nullptr) {
        return;
    }
    assignLines();
    bool changed = false;
    LineReport now[3];
    for (const Call& c : ag.calls) {
        // Calls without a line gather in entry 0, which the loop below skips. Joined calls share
        // entry 1, which is multiparty as soon as one of its calls is.
        LineReport& line = now[lineOf(c)];
        line.state = c.status;
        line.multiparty = line.multiparty || c.multiparty;
    }
    for (U8 line = 1; line <= 2; ++line) {
        if (now[line].state == ag.reported[line].state && now[line].multiparty == ag.reported[line].multiparty) {
            continue;
        }
        // Remembered before the report goes out, so that a further run started from within the
        // report does not send the same change again.
        ag.reported[line] = now[line];
        HfCallStateParms state{line, now[line].multiparty, now[line].state};
        HfCallbackParms parms{};
        parms.event = HF_EVENT_CALL_STATE;
        parms.p.callState = &state;
        hfReport(ag.channel, parms);
        // A report can end in a disconnect, which clears ag.channel through agServiceDown. The
        // other line must then not be reported, nor a listing queued.
        if (ag.channel == nullptr) {
            return;
        }
        changed = true;
    }
    // One listing is queued however many lines changed. Joining two calls, for example, changes
    // both lines but leads to a single listing.
    if (changed && (ag.features & 0x040u) != 0) {
        listLater();
    }
}

void reportCaller(const Call& call, U8 line)
{
    HfCallerIdParms id{line == 0 ? static_cast<U8>(255) : line, call.index, call.multiparty, call.number.c_str(), call.type, call.direction, nullptr};
    HfCallbackParms parms{};
    parms.event = HF_EVENT_CALLER_ID;
    parms.p.callerId = &id;
    hfReport(ag.channel, parms);
}

void reportResult(const std::string& text)
{
    // Exactly the result's bytes, without a terminator behind them.
    std::vector<char> bytes(text.begin(), text.end());
    HfAtResultParms result{bytes.data(), static_cast<U16>(bytes.size())};
    HfCallbackParms parms{};
    parms.event = HF_EVENT_AT_RESULT_DATA;
    parms.p.atResult = &result;
    hfReport(ag.channel, parms);
}

void reportText(U8 event, const char* text)
{
    HfCallbackParms parms{};
    parms.event = event;
    parms.p.text = text;
    hfReport(ag.channel, parms);
}

// Places an outgoing call, or returns false when all seven indexes are taken or another outgoing
// call is still unanswered. There is thus at most one call dialing or alerting at a time.
// Reporting the change is left to the caller.
bool dial(const std::string& number)
{
    const U8 index = freeIndex();
    if (index == 0 || callWith({HF_CALL_STATUS_DIALING, HF_CALL_STATUS_ALERTING}) != nullptr) {
        return false;
    }
    for (Call& c : ag.calls) {
        if (c.status == HF_CALL_STATUS_ACTIVE) {
            c.status = HF_CALL_STATUS_HELD;
        }
    }
    // Stored only once the call is accepted, so a refused attempt does not change what AT+BLDN
    // redials.
    ag.lastDialled = number;
    ag.calls.push_back(Call{index, HF_CALL_STATUS_DIALING, 0, number, 129, false, 0});
    assignLines();
    return true;
}

// The outgoing call rings at the other end in a later pass.
void alertLater()
{
    hfLater([] {
        // Does nothing if the call was answered or ended before this pass, since no call is
        // dialing any more.
        if (Call* c = callWith({HF_CALL_STATUS_DIALING})) {
            c->status = HF_CALL_STATUS_ALERTING;
            reportLines();
        }
    });
}

// Matches the whole line, not a prefix. For a null result handle sends no result line and still
// completes the command with OK.
const char* identification(const std::string& line)
{
    static const struct {
        const char* command;
        const char* answer;
    } answers[] = {
        {"AT+CGMI", "+CGMI: Zorv"},           {"AT+CGMM", "+CGMM: Z1"},
        {"AT+CGMR", "+CGMR: 1.0"},            {"AT+CGSN", "+CGSN: 356938035643809"},
        {"AT+CREG?", "+CREG: 0,1"},           {"AT+CEER", "+CEER: Normal call clearing"},
    };
    for (const auto& a : answers) {
        if (line == a.command) {
            return a.answer;
        }
    }
    return nullptr;
}

// The hold and multiparty commands (AT+CHLD); false for one the calls do not allow.
bool callHold(const std::string& argument)
{
    const char action = argument.empty() ? '?' : argument[0];
    // The digit after the action picks one call: "21" is action 2 on call 1, while "2" gives index
    // 0 and acts on all calls concerned. callOf finds no call for a character that yields an index
    // not in use.
    const U8 index = argument.size() > 1 ? static_cast<U8>(argument[1] - '0') : 0;
    switch (action) {
    case '0':
        // A ringing or waiting call is turned away first, and held calls are dropped only if there
        // is none. With one held and one waiting call, "0" removes the waiting one and a second
        // "0" the held one. It succeeds even with nothing to remove.
        if (callWith({HF_CALL_STATUS_WAITING, HF_CALL_STATUS_INCOMING}) != nullptr) {
            removeWith({HF_CALL_STATUS_WAITING, HF_CALL_STATUS_INCOMING});
        } else {
            removeWith({HF_CALL_STATUS_HELD});
        }
        return true;
    case '1':
        if (index != 0) {
            if (callOf(index) == nullptr) {
                return false;
            }
            ag.calls.erase(std::remove_if(ag.calls.begin(), ag.calls.end(),
                                          [&](const Call& c) { return c.index == index; }),
                           ag.calls.end());
            return true;
        }
        removeWith({HF_CALL_STATUS_ACTIVE});
        // After the active calls have ended, a waiting call takes precedence over held ones, which
        // then stay held. Only without a waiting call do all held calls become active.
        if (Call* next = callWith({HF_CALL_STATUS_WAITING, HF_CALL_STATUS_INCOMING})) {
            next->status = HF_CALL_STATUS_ACTIVE;
        } else {
            for (Call& c : ag.calls) {
                if (c.status == HF_CALL_STATUS_HELD) {
                    c.status = HF_CALL_STATUS_ACTIVE;
                }
            }
        }
        return true;
    case '2':
        if (index != 0) {
            Call* kept = callOf(index);
            // Only a member of a multiparty call can be split off for a private conversation; for
            // other calls the command is refused before anything changes.
            if (kept == nullptr || !kept->multiparty) {
                return false;
            }
            for (Call& c : ag.calls) {
                if (c.status == HF_CALL_STATUS_ACTIVE) {
                    c.status = HF_CALL_STATUS_HELD;
                }
            }
            kept->status = HF_CALL_STATUS_ACTIVE;
            kept->multiparty = false;
            return true;
        }
        if (Call* next = callWith({HF_CALL_STATUS_WAITING, HF_CALL_STATUS_INCOMING})) {
            // The active calls are put on hold before the waiting one is accepted; in the reverse
            // order the loop would hold the accepted call too.
            for (Call& c : ag.calls) {
                if (c.status == HF_CALL_STATUS_ACTIVE) {
                    c.status = HF_CALL_STATUS_HELD;
                }
            }
            next->status = HF_CALL_STATUS_ACTIVE;
            return true;
        }
        // Swaps active and held calls in one pass. The else matters: a call just put on hold must
        // not be taken up again by the second test.
        for (Call& c : ag.calls) {
            if (c.status == HF_CALL_STATUS_ACTIVE) {
                c.status = HF_CALL_STATUS_HELD;
            } else if (c.status == HF_CALL_STATUS_HELD) {
                c.status = HF_CALL_STATUS_ACTIVE;
            }
        }
        return true;
    case '3':
        if (callWith({HF_CALL_STATUS_HELD}) == nullptr || callWith({HF_CALL_STATUS_ACTIVE}) == nullptr) {
            return false;
        }
        for (Call& c : ag.calls) {
            if (ended(c.status, {HF_CALL_STATUS_ACTIVE, HF_CALL_STATUS_HELD})) {
                c.status = HF_CALL_STATUS_ACTIVE;
                c.multiparty = true;
            }
        }
        return true;
    default:
        return false;
    }
}

// Carries out one AT command of the channel; false answers ERROR.
bool handle(HfChannel* channel, const std::string& line)
{
    if (line == "ATA") {
        Call* ringing = callWith({HF_CALL_STATUS_INCOMING});
        if (ringing == nullptr) {
            return false;
        }
        ringing->status = HF_CALL_STATUS_ACTIVE;
        hfComplete(channel, 0, 0);
        reportLines();
        return true;
    }
    if (line == "AT+CHUP") {
        // Rejects a ringing call if there is one; otherwise it ends the active and outgoing calls.
        // Held and waiting calls stay as they are.
        if (callWith({HF_CALL_STATUS_INCOMING}) != nullptr) {
            removeWith({HF_CALL_STATUS_INCOMING});
        } else {
            removeWith({HF_CALL_STATUS_ACTIVE, HF_CALL_STATUS_DIALING, HF_CALL_STATUS_ALERTING});
        }
        hfComplete(channel, 0, 0);
        reportLines();
        return true;
    }
    if (line.rfind("ATD", 0) == 0 || line == "AT+BLDN") {
        std::string number;
        if (line == "AT+BLDN") {
            // Empty until a first call was dialled, in which case the redial is answered with
            // ERROR below.
            number = ag.lastDialled;
        } else if (line.rfind("ATD>", 0) == 0) {
            // A memory dial is turned into a made-up number from its location, leaving off the
            // closing semicolon: "ATD>12;" has 7 characters, so 2 are taken from position 4 and
            // the number is "+493012". An ordinary "ATD0123;" gives "0123".
            number = "+4930" + line.substr(4, line.size() - 5);
        } else {
            number = line.substr(3, line.size() - 4);
        }
        if (number.empty() || !dial(number)) {
            return false;
        }
        hfComplete(channel, 0, 0);
        reportLines();
        alertLater();
        return true;
    }
    if (line.rfind("AT+CHLD=", 0) == 0) {
        if (!callHold(line.substr(8))) {
            return false;
        }
        hfComplete(channel, 0, 0);
        reportLines();
        return true;
    }
    if (line == "AT+CLCC") {
        listCalls();
    } else if (line == "AT+CSCS=?") {
        reportResult("+CSCS: " + ag.charsets);
    } else if (line.rfind("AT+CSCS=", 0) == 0) {
        // The argument is searched for in the list with its quotes, so "GSM" in quotes is accepted
        // by the default list and a name not in it gets ERROR. The chosen set is not stored.
        if (ag.charsets.find(line.substr(8)) == std::string::npos) {
            return false;
        }
    } else if (line == "AT+COPS?") {
        reportText(HF_EVENT_NETWORK_OPERATOR, "Zorv Mobile");
    } else if (line == "AT+CNUM") {
        reportText(HF_EVENT_SUBSCRIBER_NUMBER, "+4930555");
    } else if (const char* answer = identification(line)) {
        reportResult(answer);
    }
    // The reports above may have ended the connection, and a channel that is no longer the
    // gateway's must not be completed. Commands that match no branch also arrive here and are
    // simply answered with OK.
    if (ag.channel == channel) {
        hfComplete(channel, 0, 0);
    }
    return true;
}

// Sets audio up at once unless both sides can negotiate: the gateway needs feature bit 0x200 and
// the HF unit codec 2 in its mask. Otherwise it only announces a codec, and agCodecConfirmed
// carries on.
void offerAudio(HfChannel* channel)
{
    const bool negotiate = (ag.features & 0x200u) != 0 && (hfCodecMask() & (1u << 2)) != 0;
    if (!negotiate) {
        hfAudioOffered(channel);
        return;
    }
    // Falls back to codec 1 when the HF unit does not offer the preferred one. With bits 1 and 2
    // in the mask, the preferred codec, 1 or 2, is used as it is.
    const U16 codec = (hfCodecMask() & (1u << ag.preferredCodec)) != 0 ? ag.preferredCodec : 1;
    channel->codecId = codec;
    // Set before the report, so that a confirmation given from within the report already finds it.
    ag.audioWanted = true;
    HfCallbackParms parms{};
    parms.event = HF_EVENT_SELECTED_CODEC_IND;
    parms.p.codec = codec;
    hfReport(channel, parms);
}

// Whether the phone leaves `line` unanswered; the scripted silence is used up by it.
bool ignoring(const std::string& line)
{
    for (auto it = ag.ignored.begin(); it != ag.ignored.end(); ++it) {
        if (line.rfind(*it, 0) == 0) {
            ag.ignored.erase(it);
            return true;
        }
    }
    return false;
}

// Runs `work` in a stack pass when the phone is connected.
void onGateway(std::function<void(HfChannel*)> work)
{
    hfLater([work] {
        if (ag.channel != nullptr && hfRegistered(ag.channel)) {
            work(ag.channel);
        }
    });
}

} // namespace

void agLine(HfChannel* channel, const std::string& line)
{
    {
        // Logged before the channel is checked or any script applied, so ignored and failed lines
        // appear in the log too. The lock is released before anything is answered.
        std::lock_guard<std::mutex> lock(receivedMutex);
        received += line + "\n";
    }
    if (channel == nullptr) {
        return;
    }
    // Silence means hfComplete is not called at all, so the command stays open on the gateway's
    // side.
    if (ignoring(line)) {
        return;
    }
    for (auto it = ag.failures.begin(); it != ag.failures.end(); ++it) {
        if (line.rfind(it->prefix, 0) == 0) {
            // The error is copied and the entry erased before completing: erasing invalidates the
            // iterator, and completion may lead to new scripts being added to the same list.
            // handle is not reached, so the calls stay unchanged.
            const U8 cme = it->cmeError;
            ag.failures.erase(it);
            hfComplete(channel, 1, cme);
            return;
        }
    }
    for (auto it = ag.answers.begin(); it != ag.answers.end(); ++it) {
        if (line.rfind(it->prefix, 0) == 0) {
            const std::string result = it->result;
            ag.answers.erase(it);
            reportResult(result);
            if (ag.channel == channel) {
                hfComplete(channel, 0, 0);
            }
            return;
        }
    }
    if (!handle(channel, line)) {
        hfComplete(channel, 1, 0);
    }
}

void agServiceUp(HfChannel* channel)
{
    // The channel gets a copy of the features, so values set later reach it only with the next
    // connection, whereas reportLines and offerAudio read the current ones in ag.
    ag.channel = channel;
    channel->gwFeatures = ag.features;
    channel->gwHoldFeatures = ag.holdFeatures;
    channel->gwVersion = ag.version;
    // A new connection has been told nothing yet. Calls that outlived the last one therefore count
    // as changed at the next reportLines; none is reported from here.
    for (LineReport& line : ag.reported) {
        line = LineReport{};
    }
}

void agServiceDown()
{
    // The calls are kept, since they belong to the phone and not to the connection.
    ag.channel = nullptr;
    ag.audioWanted = false;
}

void agAudioRequestedByHf(HfChannel* channel)
{
    // This request arrives as a call and not as a line through agLine, so the scripted silence for
    // it has to be checked here.
    if (ignoring("AT+BCC")) {
        return;
    }
    offerAudio(channel);
}

void agCodecConfirmed(HfChannel* channel, U16)
{
    if (ag.audioWanted) {
        // Cleared first, so that a repeated confirmation does not set the audio up twice.
        ag.audioWanted = false;
        hfAudioOffered(channel);
    }
}

void agAudio(bool up, U16 codec)
{
    ag.audioUp = up;
    ag.audioCodec = codec;
}

void resetAg()
{
    // Forgets the channel along with calls, scripts and settings, so until the next agServiceUp
    // the gateway acts as disconnected.
    ag = Gateway{};
    std::lock_guard<std::mutex> lock(receivedMutex);
    received.clear();
}

} // namespace stackkit

using namespace stackkit;

extern "C" {

void STACKKIT_AgReset(void)
{
    HfLock lock;
    resetAg();
}

void STACKKIT_AgNextCallIndex(U8 index)
{
    HfLock lock;
    ag.nextIndex = index;
}

void STACKKIT_AgSetFeatures(U32 features, U32 holdFeatures, U16 version)
{
    HfLock lock;
    ag.features = features;
    ag.holdFeatures = holdFeatures;
    ag.version = version;
}

void STACKKIT_AgSetCharsets(const char* list)
{
    HfLock lock;
    ag.charsets = list != nullptr ? list : "";
}

void STACKKIT_AgSetPreferredCodec(U16 codec)
{
    HfLock lock;
    // Anything but 2 becomes 1, which keeps the shift in offerAudio within the codecs it knows.
    ag.preferredCodec = codec == 2 ? 2 : 1;
}

void STACKKIT_AgFailNext(const char* prefix, U8 cmeError)
{
    HfLock lock;
    ag.failures.push_back(Failure{prefix != nullptr ? prefix : "", cmeError});
}

void STACKKIT_AgIgnoreNext(const char* prefix)
{
    HfLock lock;
    ag.ignored.emplace_back(prefix != nullptr ? prefix : "");
}

void STACKKIT_AgAnswerNext(const char* prefix, const char* text, U16 length)
{
    HfLock lock;
    // The text is taken by length, so it may contain zero bytes and needs no terminator.
    ag.answers.push_back(ResultScript{prefix != nullptr ? prefix : "",
                                        std::string(text != nullptr ? text : "", text != nullptr ? length : 0)});
}

void STACKKIT_AgForgetReceived(void)
{
    std::lock_guard<std::mutex> lock(receivedMutex);
    received.clear();
}

U32 STACKKIT_AgReceived(char* text, U32 capacity)
{
    std::lock_guard<std::mutex> lock(receivedMutex);
    if (text != nullptr && capacity > 0) {
        const size_t used = std::min<size_t>(received.size(), capacity - 1);
        std::memcpy(text, received.data(), used);
        text[used] = '\0';
    }
    // Returns the full length without the terminator, even if the copy was cut. With "ATA\n"
    // logged and a capacity of 3, the text is "AT" and the result 4. Passing null asks for the
    // length alone; a complete copy needs one byte more than that.
    return static_cast<U32>(received.size());
}

void STACKKIT_AgConnect(const U8 address[6])
{
    BD_ADDR remote{};
    // Copied now, because the pass runs after this function may have returned and the caller's
    // array may be gone. Without a channel in state 1 the attempt is dropped.
    std::memcpy(remote.addr, address, 6);
    hfLater([remote] {
        HfChannel* channel = hfFirstChannel([](const HfChannel* c) { return c->state == 1; });
        if (channel != nullptr) {
            hfIncoming(channel, remote);
        }
    });
}

void STACKKIT_AgDisconnect(U16 reason, U8 hciError)
{
    onGateway([reason, hciError](HfChannel* channel) { hfServiceDown(channel, reason, hciError); });
}

void STACKKIT_AgIncomingCall(const char* number, U8 type)
{
    const std::string text = number != nullptr ? number : "";
    hfLater([text, type] {
        const U8 index = freeIndex();
        if (index == 0) {
            return;
        }
        // Only a call that arrives while there are no others rings as incoming; beside any other
        // call, even a held one, it is waiting. ATA answers only the former, the latter is
        // accepted with AT+CHLD.
        const U8 status = ag.calls.empty() ? HF_CALL_STATUS_INCOMING : HF_CALL_STATUS_WAITING;
        ag.calls.push_back(Call{index, status, 1, text, type, false, 0});
        assignLines();
        if (ag.channel != nullptr) {
            reportLines();
        }
        if (ag.channel != nullptr) {
            const Call* call = callOf(index);
            reportCaller(*call, lineOf(*call));
        }
    });
}

void STACKKIT_AgOutgoingCall(const char* number)
{
    const std::string text = number != nullptr ? number : "";
    hfLater([text] {
        if (dial(text)) {
            reportLines();
            alertLater();
        }
    });
}

void STACKKIT_AgRemoteAnswer(void)
{
    hfLater([] {
        // Accepts a dialing call as well, so the other end may answer before the alerting pass has
        // run.
        if (Call* c = callWith({HF_CALL_STATUS_ALERTING, HF_CALL_STATUS_DIALING})) {
            c->status = HF_CALL_STATUS_ACTIVE;
            reportLines();
        }
    });
}

void STACKKIT_AgRemoteHangup(U8 index)
{
    hfLater([index] {
        // An unknown index removes nothing. When a call does go, reportLines hands its line to a
        // call that had none, so the same line may go straight from one call to the next.
        ag.calls.erase(std::remove_if(ag.calls.begin(), ag.calls.end(), [&](const Call& c) { return c.index == index; }),
                       ag.calls.end());
        reportLines();
    });
}

U8 STACKKIT_AgCallCount(void)
{
    HfLock lock;
    return static_cast<U8>(ag.calls.size());
}

U8 STACKKIT_AgCallStatus(U8 index)
{
    HfLock lock;
    const Call* c = callOf(index);
    return c != nullptr ? c->status : HF_CALL_STATUS_NONE;
}

void STACKKIT_AgIndicate(U8 event, U32 value)
{
    onGateway([event, value](HfChannel* channel) { hfReportValue(channel, event, value); });
}

void STACKKIT_AgVoiceRecognition(U32 state, U8 subState)
{
    onGateway([state, subState](HfChannel* channel) {
        HfVoiceRecParms voice{state, subState};
        HfCallbackParms parms{};
        parms.event = HF_EVENT_VOICE_REC_STATE;
        parms.p.voiceRec = &voice;
        hfReport(channel, parms);
    });
}

void STACKKIT_AgResult(const char* text, U16 length)
{
    const std::string copy(text != nullptr ? text : "", text != nullptr ? length : 0);
    onGateway([copy](HfChannel*) { reportResult(copy); });
}

void STACKKIT_AgRequestAudio(void)
{
    onGateway([](HfChannel* channel) { offerAudio(channel); });
}

void STACKKIT_AgSelectCodec(U16 codec)
{
    onGateway([codec](HfChannel* channel) {
        // Announces a codec without marking audio as wanted, so its confirmation sets up no audio
        // link unless an offer from offerAudio is still open.
        channel->codecId = codec;
        HfCallbackParms parms{};
        parms.event = HF_EVENT_SELECTED_CODEC_IND;
        parms.p.codec = codec;
        hfReport(channel, parms);
    });
}

void STACKKIT_AgReleaseAudio(void)
{
    onGateway([](HfChannel* channel) {
        // A zero handle means there is no audio link to take down.
        if (channel->scoHandle != 0) {
            hfAudioDown(channel);
        }
    });
}

BOOL STACKKIT_AgAudioUp(U16* codec)
{
    HfLock lock;
    if (codec != nullptr) {
        *codec = ag.audioCodec;
    }
    return ag.audioUp;
}

} // extern "C"
