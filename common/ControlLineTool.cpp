// The command-line side of a stand-in's control socket.
#include "common/ControlLineTool.h"

#include "common/ControlLineSocket.h"

#include <cstdio>

namespace zorv {

int sendArgumentsAsControlLine(const char* program, const std::string& name, int argc, char** argv, int first)
{
    if (first >= argc) {
        std::fprintf(stderr, "%s: no command given\n", program);
        return 2;
    }
    std::string line;
    for (int at = first; at < argc; ++at) {
        line += (at == first ? "" : " ") + std::string(argv[at]);
    }
    auto answer = sendControlLine(name, line);
    if (!answer) {
        std::fprintf(stderr, "%s: no process listens on \"%s\"\n", program, name.c_str());
        return 2;
    }
    if (!answer->empty() && answer->back() == '\n') {
        answer->pop_back();
    }
    std::printf("%s\n", answer->c_str());
    return answer->compare(0, 2, "ok") == 0 ? 0 : 1;
}

} // namespace zorv
