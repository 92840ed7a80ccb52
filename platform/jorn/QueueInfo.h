#pragma once

#include <string>

namespace frame {

class Message;

// One entry of a frame's push list: an in-process queue under the name that
// frame::Frame::push addresses it by. The queue is not owned.
struct QueueInfo {
    QueueInfo(const char* name, Message* message) : name(name != nullptr ? name : ""), message(message) {}

    std::string name;
    Message* message;
};

} // namespace frame
