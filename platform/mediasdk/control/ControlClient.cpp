#include "platform/mediasdk/control/ControlClient.h"

#include "common/ControlLineSocket.h"

namespace mediasdk {

std::optional<std::string> sendControlCommand(const std::string& socketName, const std::string& line)
{
    auto answer = zorv::sendControlLine(socketName, line);
    if (answer && !answer->empty() && answer->back() == '\n') {
        answer->pop_back();
    }
    return answer;
}

} // namespace mediasdk
