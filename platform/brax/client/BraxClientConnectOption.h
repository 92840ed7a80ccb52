#pragma once

#include <string>

namespace kelp {

// Where a client connects. Host and port may be changed after construction; updateConfig()
// applies the change (and checks it) before the option is handed to a factory.
class BraxClientConnectOption {
public:
    static const std::string DEFAULT_HOST;    // "::1"
    static const unsigned short DEFAULT_PORT;  // 80, the service registry's port
    static const std::string DEFAULT_USER;    // "" (no user)

    BraxClientConnectOption();
    // `secure`: TLS, which this library does not offer (a factory refuses it); `debug`: log
    // every request and answer; `user`: carried for the caller, servers of this library have
    // no user accounts; `keepAlive`: keep HTTP connections open between requests.
    BraxClientConnectOption(unsigned short port, const std::string& host, bool secure, bool debug,
                            const std::string& user, bool keepAlive);

    void setHost(const std::string& host);
    void setPort(unsigned short port);
    // Applies host and port set since the last call; throws kelp::BraxClientException when
    // the host is empty.
    void updateConfig();

    // The applied values.
    const std::string& getHost() const;
    unsigned short getPort() const;
    bool isSecure() const;
    bool isDebug() const;
    const std::string& getUser() const;
    bool isKeepAlive() const;

private:
    std::string mPendingHost;
    unsigned short mPendingPort;
    std::string mHost;
    unsigned short mPort;
    bool mSecure;
    bool mDebug;
    std::string mUser;
    bool mKeepAlive;
};

} // namespace kelp
