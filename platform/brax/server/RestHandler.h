#pragma once

namespace kelp::detail {

class ServerCore;
struct HttpAnswer;
struct HttpRequest;

// One REST request, whole: size, path, query and body are checked, then the resource's hook
// runs. Runs on a request thread.
class RestHandler {
public:
    explicit RestHandler(ServerCore& core);
    void handle(const HttpRequest& request, HttpAnswer& answer);

private:
    ServerCore& mCore;
};

} // namespace kelp::detail
