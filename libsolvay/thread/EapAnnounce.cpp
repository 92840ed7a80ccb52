// Relays each external-accessory session of a phone app to the local web-interface proxy.
#include "libsolvay/thread/EapAnnounce.h"

#include "common/Settings.h"
#include "libsolvay/util/LogModules.h"

#include <cstring>
#include <new>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kRefusedNoProxy = -1;
constexpr int kRefusedNoReader = -3;
constexpr const char* kEapReaderName = "btapp_sppEAP";

// Settings: SOLVAY_TESSAR_PROXY, the proxy's socket (default "/tmp/tessar/tessarproxy"), and
// SOLVAY_TESSAR_PROXY_USER, a further user (name or number) the proxy's server may run as.
std::string proxyPath()
{
    return zorv::setting("SOLVAY_TESSAR_PROXY", "/tmp/tessar/tessarproxy");
}

bool configuredUser(uid_t uid)
{
    const std::string user = zorv::setting("SOLVAY_TESSAR_PROXY_USER", "");
    if (user.empty()) {
        return false;
    }
    char* end = nullptr;
    const unsigned long number = std::strtoul(user.c_str(), &end, 10);
    if (end != user.c_str() && *end == '\0') {
        return number == uid;
    }
    const passwd* entry = getpwnam(user.c_str());
    return entry != nullptr && entry->pw_uid == uid;
}

// The session's bytes go only to a proxy whose server runs as root, as this application's user
// or as the configured user: a socket another user put at the path would otherwise receive
// them. The client's Connect answers the connection's descriptor.
bool proxyTrusted(int connection)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return false;
    }
    const bool trusted = peer.uid == 0 || peer.uid == geteuid() || configuredUser(peer.uid);
    if (!trusted) {
        SPP_ERROR("fail,proxy user=%u", static_cast<unsigned>(peer.uid));
    }
    return trusted;
}

void destroySession(Session* session)
{
    delete session;
}

} // namespace

Session::Session(unsigned short id, ICinemoIAP* iap, const char* path)
    : session_id(id), engine(iap), packets(0), proxy(path, eapsession_on_read_cb, this, false)
{
}

int eapsession_on_read_cb(void* context, const unsigned char* data, int length)
{
    auto* session = static_cast<Session*>(context);
    if (session == nullptr || session->engine == nullptr) {
        SPP_ERROR("fail,m_iap=null");
        return -1;
    }
    const CinemoError result = session->engine->EAPSend(session->session_id, data, static_cast<uint32_t>(length));
    if (result != CinemoNoError) {
        SPP_ERROR("fail,sessionx,ret=%d", result);
        return -1;
    }
    return 0;
}

EapAnnounce::EapAnnounce(ICinemoIAP* engine) : mEngine(engine), mDeviceName{}
{
    if (mEngine != nullptr) {
        mEngine->AddRef();
    }
}

EapAnnounce::~EapAnnounce()
{
    while (!mSessions.empty()) {
        destroySession(mSessions.back());
        mSessions.pop_back();
    }
    if (mEngine != nullptr) {
        mEngine->Release();
    }
}

void EapAnnounce::EAPSessionInitiated(unsigned short session_id, unsigned char protocol_id)
{
    SPP_LOG("New EAP session initiated: session_id = %d, protocol_id = %d", session_id, protocol_id);
    const std::string path = proxyPath();
    auto* session = new (std::nothrow) Session(session_id, mEngine, path.c_str());
    if (session == nullptr) {
        return;
    }
    int reason = 0;
    const int connection = session->proxy.Connect();
    if (connection < 0 || !proxyTrusted(connection)) {
        reason = kRefusedNoProxy;
    } else {
        SPP_LOG("-> accept: calling EAPSessionStatus(%u, CINEMO_IAP_EAP_SESSION_STATUS_OK)!", session_id);
        if (mEngine == nullptr ||
            mEngine->EAPSessionStatus(session_id, CINEMO_IAP_EAP_SESSION_STATUS_OK) != CinemoNoError) {
            destroySession(session);
            return;
        }
        if (session->proxy.Create(kEapReaderName) < 0) {
            reason = kRefusedNoReader;
        }
    }
    if (reason != 0) {
        destroySession(session);
        SPP_LOG("fail,reason=%d", reason);
        return;
    }
    StoreSession(session);
}

void EapAnnounce::EAPPacketArrived(unsigned short session_id, unsigned long count)
{
    Session* session = GetSession(session_id);
    if (session == nullptr || mEngine == nullptr) {
        SPP_LOG("EAP session not found!");
        return;
    }
    ICinemoBuffer* packet = nullptr;
    for (unsigned long i = 0; i < count; ++i) {
        if (packet != nullptr) {
            packet->Release();
            packet = nullptr;
        }
        const CinemoError result = mEngine->EAPReceive(session_id, &packet);
        if (result != CinemoNoError || packet == nullptr) {
            SPP_LOG("cinemo recv fail,reason=%d", result);
            continue;
        }
        ++session->packets;
        const unsigned long size = packet->Size();
        SPP_LOG("-> received %lu bytes of data from device", size);
        if (session->proxy.Send(packet->Data(), static_cast<int>(size), MSG_DONTWAIT) < 0) {
            SPP_LOG("Send Data to Tessar Failed,size=%lu", size);
        }
    }
    if (packet != nullptr) {
        packet->Release();
    }
}

void EapAnnounce::EndEAPSession(unsigned short session_id)
{
    SPP_LOG("EAP session %u ended", session_id);
    RemoveSession(session_id);
    SPP_LOG("REMOVE DONE");
}

Session* EapAnnounce::GetSession(unsigned short session_id)
{
    for (Session* session : mSessions) {
        if (session->session_id == session_id) {
            return session;
        }
    }
    return nullptr;
}

void EapAnnounce::StoreSession(Session* session)
{
    mSessions.push_back(session);
}

void EapAnnounce::RemoveSession(unsigned short session_id)
{
    for (auto it = mSessions.begin(); it != mSessions.end(); ++it) {
        if ((*it)->session_id == session_id) {
            Session* session = *it;
            mSessions.erase(it);
            destroySession(session);
            break;
        }
    }
    SPP_LOG("Remove Session");
}

const char* EapAnnounce::GetDeviceName()
{
    return mDeviceName;
}

void EapAnnounce::SetDeviceName(const char*) {}

EapAnnounce* solvay_get_eapannounce(ICinemoIAP* engine)
{
    return new (std::nothrow) EapAnnounce(engine);
}
