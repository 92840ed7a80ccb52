#pragma once

// The head unit's audio management played on loopback for the CarLife audio client: the six
// CarLife connections and three sources as elements whose status a test pushes, every request
// and subscription written to the request log. POSTs are answered 200 without changing any
// state: the audio manager reports changes only when the test pushes them.

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>

#include <mutex>
#include <ostream>
#include <string>

namespace selkra::test {

namespace audio {
constexpr const char* kMedia = "646fda12-f747-5a7c-afc1-d917b97100b4";
constexpr const char* kAnn = "646fda12-f747-5a7c-afc1-d917b97100b8";
constexpr const char* kSpeech = "646fda12-f747-5a7c-afc1-d917b97100b7";
constexpr const char* kLowering = "646fda12-f747-5a7c-afc1-d917b97100b9";
constexpr const char* kInput = "646fda12-f747-5a7c-afc1-d917b97100ba";
constexpr const char* kMute = "646fda12-f747-5a7c-afc1-d917b9710002";
constexpr const char* kMainSource = "07944a49-863c-52db-8c01-0995e3b50096";
constexpr const char* kAnnSource = "07944a49-863c-52db-8c01-0995e3b50097";
constexpr const char* kMicSource = "07944a49-863c-52db-8c01-0995e3b50002";
} // namespace audio

class AudioManagementDouble {
public:
    // `echo` receives every request line as it comes (a shell's view), or nothing.
    explicit AudioManagementDouble(std::ostream* echo = nullptr) : log(echo)
    {
        const char* argv[] = {"audio-double"};
        mServer.init(1, argv);
        const struct {
            const char* id;
            const char* name;
        } connections[] = {{audio::kMedia, "MEDIA"},       {audio::kAnn, "ANN"},     {audio::kSpeech, "SPEECH"},
                           {audio::kLowering, "LOWERING"}, {audio::kInput, "INPUT"}, {audio::kMute, "MUTE"}};
        for (const auto& connection : connections) {
            Poco::JSON::Object attributes;
            attributes.set("status", "stopped");
            mConnections.add(connection.name, attributes, connection.id);
        }
        for (const char* id : {audio::kMainSource, audio::kAnnSource, audio::kMicSource}) {
            Poco::JSON::Object attributes;
            attributes.set("audioStatus", "init");
            mSources.add("source", attributes, id);
        }
        const auto answerOk = [](const std::string& method, const std::string&, kelp::BraxRequest&,
                                 kelp::BraxResponse& response) {
            if (method != "POST") {
                return false;
            }
            kelp::BraxResponse::send(response, 200, "{}", 0);
            return true;
        };
        mConnections.setInterceptor(answerOk);
        mSources.setInterceptor(answerOk);
        mService.addResource(&mConnections);
        mService.addResource(&mSources);
        mServer.addService(mService);
        mServer.start();
    }

    ~AudioManagementDouble() { mServer.stop(true); }

    AudioManagementDouble(const AudioManagementDouble&) = delete;
    AudioManagementDouble& operator=(const AudioManagementDouble&) = delete;

    std::string host() const { return mServer.getHost(); }
    unsigned short port() const { return mServer.getPort(); }

    // The audio manager reports a connection's status ("started", "stopped", "paused", ...).
    void pushConnection(const char* id, const std::string& status) { mConnections.update(id, "status", status); }
    // The audio manager reports a source's play status ("readyToFade", "muted", ...).
    void pushSource(const char* id, const std::string& audioStatus) { pushSourceShownAs(id, std::string(), audioStatus); }
    // The same report on the subscription of source `id`, with the element's "id" reading
    // `shownId` (a faulty or hostile audio manager: another text, or a value that is no text)
    // until the next report of that source; the empty text: its own id. `audioStatus` may be
    // other than a text too. (A subscriber is sent the element as it is when the report goes out.)
    void pushSourceShownAs(const char* id, const Poco::Dynamic::Var& shownId, const Poco::Dynamic::Var& audioStatus)
    {
        mSources.showId(id, shownId);
        mSources.update(id, "audioStatus", audioStatus);
    }

    vyn::testing::RequestLog log;

private:
    vyn::testing::SimResource mConnections{"connections", log};
    // Sources whose element may show an id other than its own.
    class SourceResource : public vyn::testing::SimResource {
    public:
        using SimResource::SimResource;
        // `shownId` the empty text: the element shows its own id again.
        void showId(const std::string& id, const Poco::Dynamic::Var& shownId)
        {
            std::lock_guard<std::recursive_mutex> hold(mMutex);
            if (vyn::testing::SimElement* element = findLocked(id)) {
                if (shownId.isString() && shownId.extract<std::string>().empty()) {
                    element->attributes().remove("id");
                } else {
                    element->attributes().set("id", shownId);
                }
            }
        }
    };
    SourceResource mSources{"sources", log};
    kelp::WsService mService{"audiomanagement"};
    kelp::BraxServer mServer{"audiomanagement", 0};
};

} // namespace selkra::test
