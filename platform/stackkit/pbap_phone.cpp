// The scripted phones' phonebook servers (PBAP 1.2 server equipment): the virtual folders that
// their objects imply, SETPATH within them, GET of phonebooks (absolute names), vCard listings
// and single vCards (relative to the current folder, or by X-BT-UID), each cut to what the
// request's application parameters choose, responses cut into body chunks with the application
// parameters in the first one, OBEX authentication against the phone's password, aborts, stalls,
// chunks held back (a phone slow between them) and dropped transports.

#include "obex_session.h"
#include "pbap_phone.h"
#include "pbap_selection.h"

#include <stackkit/pbap.h>
#include <stackkit/pbap_control.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>

namespace stackkit::pbap {
namespace {

using obex::Packet;

constexpr U32 kConnectionId = 1;
// Serves as "no limit" for both stallAfter and holdAfter; sendPart() tests for it before counting
// holdAfter down.
constexpr U32 kAnswerAll = 0xFFFFFFFFu;

struct Phone {
    obex::ServerEnd end;
    std::array<U8, 6> address{};
    STACKKIT_PbapPhone cfg{};
    bool serving = false;
    std::map<std::string, std::string> objects;
    // Compared with the responses of the current pull and never used up, so it applies to each
    // pull anew. With 2, two parts go out and the request for a third gets no answer; with 0 even
    // the first part is missing.
    U32 stallAfter = kAnswerAll;
    // The responses still sent before the next one is held back (kAnswerAll: none held), and
    // whether one is held now: the client's request for it stays unanswered until the release.
    U32 holdAfter = kAnswerAll;
    bool holding = false;
    // A response code for one coming request, 0 for none. takeFailure() uses it up.
    U8 failNext = 0;
    bool holdAborts = false;
    // An ABORT has come in and its success answer is still owed. STACKKIT_PbapHoldAborts() sends
    // it when holding is switched off.
    bool abortHeld = false;
    // The latest requests, one line each: a phone cut and connected again over a long life keeps
    // a bounded record.
    std::deque<std::string> received;
    // Not owned. Each request sets it and transportDown() clears it, so code that runs outside a
    // request must test it for null first.
    obex::Session* session = nullptr;
    bool connected = false;
    // The path from the root, one name per element; empty means the root.
    std::vector<std::string> folder;
    obex::Digest nonce{};
    // Challenges sent so far. While it is 0 no nonce has been handed out, so connect() accepts no
    // authentication response.
    U32 nonceCount = 0;
    // The object a pull sends, and how far.
    std::string sending;
    size_t sent = 0;
    // Application parameters waiting for the first response of the pull; sendHeldOrNext() empties
    // them once they are sent.
    std::vector<U8> params;
    U32 responses = 0;
    bool transferring = false;

    Phone()
    {
        // Both callbacks capture this, so a copied Phone would carry callbacks that act on the
        // original. That is why copying is deleted below.
        end.onRequest = [this](obex::Session& s, const Packet& request) { requested(s, request); };
        end.onTransportDown = [this](obex::Session& s) { transportDown(s); };
    }
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    static constexpr size_t kReceivedKept = 256;

    void note(const std::string& line)
    {
        received.push_back(line + "\n");
        if (received.size() > kReceivedKept) {
            received.pop_front();
        }
    }

    std::string currentFolder() const
    {
        // {"telecom", "pb"} gives "telecom/pb", with no leading or trailing slash; the root gives
        // an empty string. The keys of objects are written the same way.
        std::string path;
        for (const std::string& f : folder) {
            path += (path.empty() ? "" : "/") + f;
        }
        return path;
    }

    // A folder exists while an object lies in it or is named after it.
    bool folderExists(const std::string& path) const
    {
        for (const auto& [name, content] : objects) {
            // rfind(..., 0) == 0 is a prefix test. "telecom/pb" exists through "telecom/pb/0.vcf"
            // or "telecom/pb.vcf", while "telecom/p" does not, because the slash is part of the
            // prefix.
            if (name.rfind(path + "/", 0) == 0 || name == path + ".vcf") {
                return true;
            }
        }
        return false;
    }

    // Sends a response without headers on the current session, which must be set. The final bit is
    // added here, so callers may pass the bare code.
    void answer(U8 code)
    {
        Packet response;
        response.code = static_cast<U8>(code | obex::kFinal);
        session->respond(response);
    }

    void requested(obex::Session& s, const Packet& request)
    {
        // Stored before the dispatch because the handlers and answer() reply through this member,
        // not through a parameter.
        session = &s;
        switch (request.code) {
        case obex::kOpConnect:
            connect(request);
            return;
        case obex::kOpDisconnect:
            note("DISCONNECT");
            connected = false;
            transferring = false;
            dropHeld();
            answer(OBRC_SUCCESS);
            return;
        case obex::kOpAbort:
            note("ABORT");
            transferring = false;
            dropHeld();
            // The pull has already ended at this point, whether or not the answer to the abort is
            // held back.
            abortHeld = holdAborts;
            if (!abortHeld) {
                answer(OBRC_SUCCESS);
            }
            return;
        case obex::kOpSetPath:
            setPath(request);
            return;
        case obex::kOpGet | obex::kFinal:
            get(request);
            return;
        default:
            answer(OBRC_BAD_REQUEST);
            return;
        }
    }

    void connect(const Packet& request)
    {
        const obex::Header* target = request.find(obex::kHdrTarget);
        const obex::Header* auth = request.find(obex::kHdrAuthResponse);
        note(auth != nullptr ? "CONNECT auth" : "CONNECT");
        Packet response;
        // A CONNECT for another service, or without a target, is turned down before the password
        // is looked at, so it causes no challenge.
        if (target == nullptr || target->data != std::vector<U8>(kTarget.begin(), kTarget.end())) {
            response.code = OBRC_SERVICE_UNAVAILABLE | obex::kFinal;
            session->respond(response);
            return;
        }
        if (cfg.password[0] != '\0') {
            obex::Digest digest{};
            // The response must match the digest of the last nonce sent and the password. A first
            // CONNECT therefore fails here even if it brings a response, and the client has to
            // repeat it with one computed from the challenge.
            const bool proved = auth != nullptr && obex::responseDigest(*auth, digest) && nonceCount != 0 &&
                                digest == obex::authDigest(nonce, cfg.password);
            if (!proved) {
                // A fresh nonce for every challenge.
                ++nonceCount;
                for (size_t i = 0; i < nonce.size(); ++i) {
                    // Computed rather than random, so a run can be repeated. Each new challenge
                    // moves every byte on by 37 modulo 256: with address[0] = 0x10, nonce[0] is 37
                    // + 0 + 16 = 53 for the first challenge and 90 for the second.
                    nonce[i] = static_cast<U8>(nonceCount * 37u + i * 11u + address[i % 6]);
                }
                response.code = OBRC_UNAUTHORIZED | obex::kFinal;
                response.headers.push_back(obex::authChallenge(nonce));
                session->respond(response);
                return;
            }
        }
        connected = true;
        // A new connection starts at the root, wherever the last one had moved to.
        folder.clear();
        response.code = OBRC_SUCCESS | obex::kFinal;
        response.add32(obex::kHdrConnectionId, kConnectionId);
        response.add(obex::kHdrWho, std::vector<U8>(kTarget.begin(), kTarget.end()));
        session->respond(response);
    }

    // True means the request has been answered here, so the caller must return without answering
    // again. It is asked only after the connected check, so a request refused for lack of a
    // connection leaves the failure pending.
    bool takeFailure()
    {
        if (failNext == 0) {
            return false;
        }
        answer(failNext);
        failNext = 0;
        return true;
    }

    void setPath(const Packet& request)
    {
        const obex::Header* name = request.find(obex::kHdrName);
        const std::string text = name != nullptr ? obex::fromUnicode(name->data) : "";
        if ((request.flags & obex::kSetPathBackup) != 0) {
            note("SETPATH ..");
        } else {
            note("SETPATH " + (text.empty() ? std::string("/") : text));
        }
        if (!connected) {
            answer(OBRC_FORBIDDEN);
            return;
        }
        if (takeFailure()) {
            return;
        }
        if ((request.flags & obex::kSetPathBackup) != 0) {
            // There is nothing above the root, so the folder stays as it is.
            if (folder.empty()) {
                answer(OBRC_NOT_FOUND);
                return;
            }
            folder.pop_back();
        } else if (text.empty()) {
            folder.clear();
        } else {
            // The new path is checked before the name is pushed, so a failed SETPATH leaves the
            // current folder unchanged. From "telecom", the name "pb" is looked up as
            // "telecom/pb".
            const std::string below = currentFolder().empty() ? text : currentFolder() + "/" + text;
            if (!folderExists(below)) {
                answer(OBRC_NOT_FOUND);
                return;
            }
            folder.push_back(text);
        }
        answer(OBRC_SUCCESS);
    }

    // The object a pull names, or false when the phone has none.
    bool find(const std::string& type, const std::string& name, std::string& found) const
    {
        const std::string here = currentFolder();
        std::string key;
        if (type == "x-bt/phonebook") {
            // A phonebook name is a full path such as "telecom/pb.vcf"; the current folder plays
            // no part.
            key = name;
        } else if (type == "x-bt/vcard-listing") {
            // Listings are stored under the folder's path with a slash at the end. Both an empty
            // name inside "telecom/pb" and the name "pb" inside "telecom" lead to "telecom/pb/".
            key = (name.empty() ? here : (here.empty() ? name : here + "/" + name)) + "/";
        } else if (name.rfind("X-BT-UID:", 0) == 0) {
            for (const auto& [path, content] : objects) {
                // Looks only at objects directly in the current folder: a further slash after the
                // prefix means a deeper one. The whole name, "X-BT-UID:" included, is searched for
                // in the text, so it matches the property line of the vCard. The first match in
                // path order wins.
                if (path.rfind(here + "/", 0) == 0 && path.find('/', here.size() + 1) == std::string::npos &&
                    content.find(name) != std::string::npos) {
                    found = content;
                    return true;
                }
            }
            return false;
        } else {
            key = here.empty() ? name : here + "/" + name;
        }
        auto it = objects.find(key);
        if (it == objects.end()) {
            return false;
        }
        found = it->second;
        return true;
    }

    void get(const Packet& request)
    {
        const obex::Header* type = request.find(obex::kHdrType);
        if (type == nullptr) {
            // The next part of the running pull.
            note("GET");
            // Only a pull that still has parts to send can be continued. After the last part, an
            // abort or a disconnect, such a request is refused.
            if (!transferring) {
                answer(OBRC_BAD_REQUEST);
                return;
            }
            sendPart();
            return;
        }
        // The type may carry a terminating NUL, which would spoil the comparisons below; strnlen
        // drops it and stays within the header if there is none.
        const std::string typeText(reinterpret_cast<const char*>(type->data.data()),
                                   strnlen(reinterpret_cast<const char*>(type->data.data()), type->data.size()));
        const obex::Header* nameHeader = request.find(obex::kHdrName);
        const std::string name = nameHeader != nullptr ? obex::fromUnicode(nameHeader->data) : "";
        note("GET " + typeText + " " + name);
        if (!connected) {
            answer(OBRC_FORBIDDEN);
            return;
        }
        // Comes before the lookup, so a scripted failure wins over "not found".
        if (takeFailure()) {
            return;
        }
        std::string content;
        if (!find(typeText, name, content)) {
            answer(OBRC_NOT_FOUND);
            return;
        }
        const obex::Header* given = request.find(obex::kHdrAppParams);
        const PullParams pull = given != nullptr ? pullParams(given->data) : PullParams{};
        U16 size = 0;
        if (typeText == "x-bt/phonebook") {
            // size receives the number of vCards the selector chose, before offset and count cut
            // them. If 5 of 12 match and the count is 2, the body holds 2 and size is 5.
            content = selectPhonebook(content, pull, size);
        } else if (typeText == "x-bt/vcard-listing") {
            // The same folder find() used, without its final slash, so that a handle such as
            // "0.vcf" becomes the card's path. A handle without a stored card yields null, which
            // an active selector does not choose.
            const std::string listed = name.empty() ? here() : (here().empty() ? name : here() + "/" + name);
            content = selectListing(
                content, pull,
                [&](const std::string& handle) {
                    const auto card = objects.find(listed + "/" + handle);
                    return card != objects.end() ? &card->second : nullptr;
                },
                size);
        } else {
            content = filterVcard(content, pull.filter);
        }
        // A pull that ended before its first response was sent may have left its parameters here.
        params.clear();
        if (typeText != "x-bt/vcard") {
            // Two bytes, high byte first: 300 is sent as 0x01, 0x2C.
            obex::putParam(params, kTagPhonebookSize, {static_cast<U8>(size >> 8), static_cast<U8>(size & 0xFF)});
            if (name.find("mch") != std::string::npos || name.find("cch") != std::string::npos ||
                here().find("mch") != std::string::npos || here().find("cch") != std::string::npos) {
                obex::putParam(params, kTagNewMissedCalls, {cfg.newMissedCalls});
            }
            if ((cfg.features & 0x04) != 0) {
                // Fixed values here and below, so repeated pulls report an unchanged database.
                obex::putParam(params, kTagDatabaseId, std::vector<U8>(16, 0x11));
            }
            if ((cfg.features & 0x08) != 0) {
                obex::putParam(params, kTagPrimaryVersion, std::vector<U8>(16, 0x22));
                obex::putParam(params, kTagSecondaryVersion, std::vector<U8>(16, 0x33));
            }
        }
        // A count of 0 asks for the size alone.
        sending = pull.maxListCount == 0 && typeText != "x-bt/vcard" ? std::string() : content;
        sent = 0;
        // Restarts the count for stallAfter; holdAfter is left alone and goes on counting from one
        // pull to the next.
        responses = 0;
        transferring = true;
        sendPart();
    }

    std::string here() const { return currentFolder(); }

    // A held response is answered by no other: the pull it belongs to has ended.
    void dropHeld()
    {
        // Only a hold that has taken effect is cancelled. A count still running outlives the end
        // of this pull and applies to the next.
        if (holding) {
            holding = false;
            holdAfter = kAnswerAll;
        }
    }

    void sendPart()
    {
        // Tested before the hold, so a stalled request neither counts towards holdAfter nor shows
        // up as held.
        if (responses >= stallAfter) {
            return;
        }
        // With holdAfter set to 2, two parts bring it to 1 and then 0, and the third request ends
        // up here.
        if (holdAfter == 0) {
            // The client's request waits, as one to a phone slow to send its next chunk does.
            holding = true;
            return;
        }
        if (holdAfter != kAnswerAll) {
            --holdAfter;
        }
        sendHeldOrNext();
    }

    void release()
    {
        // Both are reset before sending, so the parts after this one flow freely. The held part
        // goes out through sendHeldOrNext(), past the checks in sendPart() that would stop it
        // again.
        holding = false;
        holdAfter = kAnswerAll;
        if (transferring && session != nullptr && obex::isOpen(session)) {
            sendHeldOrNext();
        }
    }

    void sendHeldOrNext()
    {
        ++responses;
        Packet response;
        // A size of 0 falls back to 512; otherwise each part would be empty and the pull would
        // never finish.
        const size_t chunk = cfg.chunkSize != 0 ? cfg.chunkSize : 512;
        const size_t part = std::min(chunk, sending.size() - sent);
        // 1200 bytes in chunks of 512 go out as 512, 512 and 176. An object of exactly 1024 ends
        // with its second part, with no empty one after it, and an empty object still gets one
        // successful response with an empty end of body.
        const bool last = sent + part >= sending.size();
        response.code = static_cast<U8>((last ? OBRC_SUCCESS : OBRC_CONTINUE) | obex::kFinal);
        if (!params.empty()) {
            response.add(obex::kHdrAppParams, params);
            params.clear();
        }
        response.add(last ? obex::kHdrEndOfBody : obex::kHdrBody,
                     std::vector<U8>(sending.begin() + static_cast<long>(sent),
                                     sending.begin() + static_cast<long>(sent + part)));
        sent += part;
        if (last) {
            transferring = false;
        }
        session->respond(response);
    }

    void transportDown(obex::Session&)
    {
        // Only the state of the connection goes. Objects, stallAfter, failNext and the record of
        // requests stay for the next connection.
        session = nullptr;
        connected = false;
        transferring = false;
        dropHeld();
        folder.clear();
    }
};

std::map<std::array<U8, 6>, std::unique_ptr<Phone>> phones;

// Creates the phone on first use, so objects and faults can be set before it is served. The
// address must point to 6 readable bytes. The reference is valid until resetPhones().
Phone& phoneAt(const U8 address[6])
{
    std::array<U8, 6> key{};
    std::memcpy(key.data(), address, key.size());
    std::unique_ptr<Phone>& phone = phones[key];
    if (!phone) {
        phone = std::make_unique<Phone>();
        phone->address = key;
        STACKKIT_PbapDefaultPhone(&phone->cfg);
    }
    return *phone;
}

} // namespace

// Takes no lock, so the caller must hold the stack lock. An unknown address gives false, and
// record is left untouched.
bool phoneRecord(const U8 address[6], Record& record)
{
    const Phone& phone = phoneAt(address);
    if (!phone.serving) {
        return false;
    }
    record.version = phone.cfg.version;
    record.features = phone.cfg.features;
    record.repositories = phone.cfg.repositories;
    return true;
}

void resetPhones()
{
    // Also ends the pointers that STACKKIT_PbapServe() passes to obex::listen, so none of them may
    // be used afterwards.
    phones.clear();
}

} // namespace stackkit::pbap

using namespace stackkit;

extern "C" {

void STACKKIT_PbapDefaultPhone(STACKKIT_PbapPhone* phone)
{
    *phone = STACKKIT_PbapPhone{};
    phone->version = 0x0102;
    // Includes 0x04 and 0x08, so a default phone sends the database identifier and both version
    // counters. Its password is empty, so it asks for no authentication.
    phone->features = 0x3FF;
    phone->repositories = 0x0F;
    phone->chunkSize = 512;
}

void STACKKIT_PbapServe(const U8 address[6], const STACKKIT_PbapPhone* cfg)
{
    obex::Lock lock;
    pbap::Phone& phone = pbap::phoneAt(address);
    phone.cfg = *cfg;
    // The password is read as a C string, so one that fills the whole array loses its last
    // character to the terminator.
    phone.cfg.password[sizeof phone.cfg.password - 1] = '\0';
    phone.serving = true;
    pbap::Phone* self = &phone;
    // The refusal reason is read when the listener asks for it, so a later call with another
    // configuration takes effect.
    obex::listen(address, pbap::kServerService, obex::Listener{&self->end, [self] { return self->cfg.refuseReason; }});
}

void STACKKIT_PbapWithdraw(const U8 address[6])
{
    obex::Lock lock;
    // Configuration and objects are kept; serving the phone again brings the objects back.
    pbap::phoneAt(address).serving = false;
    obex::unlisten(address, pbap::kServerService);
}

void STACKKIT_PbapSetObject(const U8 address[6], const char* path, const U8* data, U32 length)
{
    obex::Lock lock;
    // Replaces an object of the same path. The path decides its role: "telecom/pb.vcf" is a
    // phonebook, "telecom/pb/" a listing, "telecom/pb/0.vcf" a single card. A running pull goes on
    // with its own copy.
    pbap::phoneAt(address).objects[path] = std::string(reinterpret_cast<const char*>(data), length);
}

void STACKKIT_PbapStallAfter(const U8 address[6], U32 responses)
{
    obex::Lock lock;
    pbap::phoneAt(address).stallAfter = responses;
}

void STACKKIT_PbapHoldAfter(const U8 address[6], U32 responses)
{
    obex::Lock lock;
    pbap::Phone& phone = pbap::phoneAt(address);
    // Ignored while a response is held, since release() would overwrite the count anyway.
    if (!phone.holding) {
        phone.holdAfter = responses;
    }
}

BOOL STACKKIT_PbapRelease(const U8 address[6])
{
    obex::Lock lock;
    pbap::Phone& phone = pbap::phoneAt(address);
    // Read first because release() clears it. TRUE says that a response was held, and with nothing
    // held the call still cancels a running count.
    const bool held = phone.holding;
    phone.release();
    return held ? TRUE : FALSE;
}

BOOL STACKKIT_PbapHolding(const U8 address[6])
{
    obex::Lock lock;
    return pbap::phoneAt(address).holding ? TRUE : FALSE;
}

void STACKKIT_PbapHoldAborts(const U8 address[6], BOOL hold)
{
    obex::Lock lock;
    pbap::Phone& phone = pbap::phoneAt(address);
    phone.holdAborts = hold != FALSE;
    if (!phone.holdAborts && phone.abortHeld && phone.session != nullptr && obex::isOpen(phone.session)) {
        phone.abortHeld = false;
        phone.answer(OBRC_SUCCESS);
    }
}

void STACKKIT_PbapFailNext(const U8 address[6], U8 responseCode)
{
    obex::Lock lock;
    // Holds one code: a second call replaces the first, and 0 withdraws it.
    pbap::phoneAt(address).failNext = responseCode;
}

void STACKKIT_PbapDrop(const U8 address[6], U8 reason, U8 hciError)
{
    obex::Lock lock;
    pbap::Phone& phone = pbap::phoneAt(address);
    if (phone.session != nullptr && obex::isOpen(phone.session)) {
        phone.session->close(reason, hciError);
    }
}

U32 STACKKIT_PbapReceived(const U8 address[6], char* text, U32 capacity)
{
    obex::Lock lock;
    std::string lines;
    for (const std::string& line : pbap::phoneAt(address).received) {
        lines += line;
    }
    if (text != nullptr && capacity != 0) {
        // Cuts the text to leave room for the terminator, but the full length is returned: 30
        // bytes into a capacity of 16 copies 15 and returns 30. Call with null to learn the
        // length, then allow one byte more.
        const size_t n = std::min<size_t>(lines.size(), capacity - 1);
        std::memcpy(text, lines.data(), n);
        text[n] = '\0';
    }
    return static_cast<U32>(lines.size());
}

} // extern "C"
