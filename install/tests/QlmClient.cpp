// A client program as a head-unit process writes it against the installed libqlm: it derives
// a callback class, takes the application facade and asks the library for its own name.
#include <QlmCallBackApp.h>
#include <QlmComProxyApp.h>
#include <QlmLibUtil.h>

#include <cstdio>

namespace {

class Callbacks : public QlmCallBackApp {
public:
    void onRcvTARQReady(bool ready) override { std::printf("ready %d\n", ready ? 1 : 0); }
};

} // namespace

int main()
{
    static Callbacks callbacks;
    QlmComProxyApp* app = QlmComProxyApp::getInstance(CLIENT_APP, "install-check", &callbacks);
    std::printf("client %s %s\n", app != nullptr ? "facade" : "none", QlmLibUtil::getClientName().c_str());
    return app != nullptr ? 0 : 1;
}
