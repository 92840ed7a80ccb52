// The JSON bodies of every writable resource of vynd's two servers, sent as REST requests to the
// running servers of this process: the first byte picks the resource and the verb (a POST on
// the collection, a PUT on its first element), the rest is the body as it stands. A body the
// server refuses is answered 400 and changes nothing of the resource; no body is answered
// with a server error.

#include "platform/brax/core/Addressing.h"
#include "vynd/common/Queue.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/resources/VynServer.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/StreamCopier.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Collection {
    unsigned short port;
    std::string path;  // "/service/resource/"
};

// Gets a currently free IPv4 loopback port from the kernel. The port field stays zero from the
// value initialisation, which makes bind choose a port, and getsockname then reads the choice
// back. The socket is closed before returning, so a server of this process can bind the same
// number.
unsigned short freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

struct Harness {
    // Both ports are drawn by these initialisers before the constructor body runs, because the
    // body writes them into the port map.
    unsigned short smartphonePort = freePort();
    unsigned short phonePort = freePort();
    std::vector<Collection> collections;
    std::unique_ptr<Poco::Net::HTTPClientSession> smartphone;
    std::unique_ptr<Poco::Net::HTTPClientSession> phone;

    Poco::Net::HTTPClientSession& session(unsigned short port)
    {
        // A reference to the member pointer, not a copy, so that the session made below is stored
        // in the harness and found again by the next call. A port other than smartphonePort
        // selects the phone session.
        std::unique_ptr<Poco::Net::HTTPClientSession>& held = port == smartphonePort ? smartphone : phone;
        if (held == nullptr) {
            held = std::make_unique<Poco::Net::HTTPClientSession>(kelp::detail::connectHost("::1"), port);
            held->setKeepAlive(true);
        }
        return *held;
    }

    // (status, body); status 0 when the server could not be reached.
    std::pair<int, std::string> call(unsigned short port, const std::string& method, const std::string& uri,
                                     const std::string& body)
    {
        // A kept-alive connection may have been closed by the server since the last request. The
        // first failure therefore only discards the session, and the second attempt connects anew
        // through session().
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Poco::Net::HTTPClientSession& client = session(port);
                Poco::Net::HTTPRequest request(method, uri, Poco::Net::HTTPMessage::HTTP_1_1);
                request.setKeepAlive(true);
                // The GET callers pass an empty body, so a GET goes out without a content type or
                // length. For the other verbs an empty body still gets a length of 0.
                if (method != "GET") {
                    request.setContentType("application/json");
                    request.setContentLength(static_cast<std::streamsize>(body.size()));
                }
                std::ostream& out = client.sendRequest(request);
                out.write(body.data(), static_cast<std::streamsize>(body.size()));
                Poco::Net::HTTPResponse response;
                std::istream& in = client.receiveResponse(response);
                std::ostringstream answer;
                // The answer is read to its end even where the caller wants only the status: the
                // connection is reused, and unread bytes would otherwise stand before the next
                // response.
                Poco::StreamCopier::copyStream(in, answer);
                return {static_cast<int>(response.getStatus()), answer.str()};
            } catch (const Poco::Exception&) {
                (port == smartphonePort ? smartphone : phone).reset();
            }
        }
        return {0, ""};
    }

    // The id of the first element of a list read, or "".
    std::string firstId(const Collection& collection)
    {
        const auto [status, body] = call(collection.port, "GET", collection.path, "");
        if (status != 200) {
            return "";
        }
        // Everything unexpected in the list ends as "no element": text that is not JSON, a top
        // value that is not an object, or a first entry without an id all throw a Poco exception.
        // A missing "data" array gives a null pointer instead, which is tested by hand.
        try {
            const auto object = Poco::JSON::Parser().parse(body).extract<Poco::JSON::Object::Ptr>();
            const auto data = object->getArray("data");
            if (data.isNull() || data->size() == 0) {
                return "";
            }
            return data->getObject(0)->getValue<std::string>("id");
        } catch (const Poco::Exception&) {
            return "";
        }
    }

    Harness()
    {
        // With the ports 40001, 40002 and 40003 the map reads "49533=40001,49531=40002,80=40003".
        // It is put into the environment before the first server call below. The log level is set
        // without overwriting, so a level given by the caller stays in force.
        const std::string map = "49533=" + std::to_string(smartphonePort) + ",49531=" + std::to_string(phonePort) +
                                ",80=" + std::to_string(freePort());
        ::setenv("BRAX_PORT_MAP", map.c_str(), 1);
        ::setenv("PLUMEX_LOG_LEVEL", "fatal", 0);
        vyn::core::CVynServer::installRoutes();
        vyn::core::makeProjectionServer();
        vyn::core::CPcmServer::getInstance().startServer();
        // Every technology coded and one phone known with its services: the resources have
        // elements to write to.
        const char coding[5] = {1, 1, 1, 1, 1};
        vyn::QUEUE()->QueueAdd(0, vyn::kQueueProjectionServer, vyn::core::eTechParamDiag, coding, 5, vyn::technologyNone);
        std::string known(1691, '\0');
        known[0] = 1;
        known.replace(1, 4, "A1");
        // Marks bytes 152, 153, 154, 156 and 165 of the record: the type is added to the fixed
        // start 1 + 151.
        for (int type : {0, 1, 2, 4, 13}) {
            known[1 + 151 + static_cast<std::size_t>(type)] = 0x02;
        }
        known[1 + 166] = 2;
        known[1 + 167] = 15;
        vyn::QUEUE()->QueueAdd(0, vyn::kQueuePhoneConnectionServer, 6, known.data(), static_cast<int32_t>(known.size()),
                               vyn::technologyNone);
        // Both records must be handled before the first input, or the lists would lack the
        // elements that a PUT needs.
        handleQueued();
        // The order of these names is part of the input format: the 13 here take the indexes 0 to
        // 12, and the 9 of the phone server take 13 to 21. Inserting, removing or reordering a
        // name changes which resource a saved input reaches.
        for (const char* name : {"calls", "apps", "staticTechnologyParameters", "playbackItems", "resolutions",
                                 "smartphoneIntegrationSessions", "keyEvents", "callStateTransitions",
                                 "notificationActions", "phoneInstances", "conferences", "notifications", "dtmfTones"}) {
            collections.push_back({smartphonePort, std::string("/smartphoneintegration/") + name + "/"});
        }
        for (const char* name : {"properties", "devices", "services", "deviceLists", "connections", "deviceRemovals",
                                 "bluetoothAuthentications", "discoveries", "connectionNotifications"}) {
            collections.push_back({phonePort, std::string("/phoneconnectionmanager/") + name + "/"});
        }
    }

    // What the manager thread would do with the queued records.
    static void handleQueued()
    {
        vyn::QueueMsg msg;
        // The count is read again on each round, so records that a handler queues while it runs
        // are handled too, before the loop ends.
        while (vyn::QUEUE()->QueueCount(0) > 0 && vyn::QUEUE()->QueueGet(0, msg)) {
            vyn::core::dispatchQueueMsg(msg);
        }
    }

    // The records that writes queue are dropped: the bodies are what is fuzzed.
    static void dropQueued()
    {
        vyn::QueueMsg msg;
        while (vyn::QUEUE()->QueueCount(0) > 0 && vyn::QUEUE()->QueueGet(0, msg)) {
        }
    }
};

Harness& harness()
{
    // Made once and never deleted, so no destructor of the harness runs at process exit. The
    // static pointer keeps the object reachable, so a leak check does not report it.
    static Harness* made = new Harness();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Builds the harness ahead of the first input, so the start of the servers is not counted as
    // that input's work.
    harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    Harness& h = harness();
    // The upper seven bits choose the collection and the lowest bit the verb. With 22 collections,
    // 0x1B gives 13, "properties", and a PUT; 0x2C gives 22, which wraps to 0, "calls", and a
    // POST.
    const Collection& collection = h.collections[(data[0] >> 1) % h.collections.size()];
    const bool onElement = (data[0] & 1) != 0;
    std::string uri = collection.path;
    if (onElement) {
        const std::string id = h.firstId(collection);
        if (id.empty()) {
            return 0;
        }
        uri += id;
    }
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The reference for the comparison below, read right before the write so that only this
    // request lies between the two reads.
    const auto before = h.call(collection.port, "GET", collection.path, "");
    const auto [status, answer] = h.call(collection.port, onElement ? "PUT" : "POST", uri, body);
    // Status 0 means that both attempts failed, which counts as a finding just like a server
    // error, since a server that died on the body no longer answers.
    if (status == 0 || status >= 500) {
        std::fprintf(stderr, "%s %s answered %d: %s\n", onElement ? "PUT" : "POST", uri.c_str(), status,
                     answer.c_str());
        std::abort();
    }
    if (status == 400) {
        // Only a 400 is checked this way. The pairs are compared whole, status and text, so an
        // unchanged list has to be rendered identically on both reads.
        const auto after = h.call(collection.port, "GET", collection.path, "");
        if (after != before) {
            std::fprintf(stderr, "a refused %s %s changed the list:\n%s\n%s\n", onElement ? "PUT" : "POST",
                         uri.c_str(), before.second.c_str(), after.second.c_str());
            std::abort();
        }
    }
    // Emptied after each write, so that the records of one input neither pile up nor carry over
    // into the next.
    Harness::dropQueued();
    return 0;
}
