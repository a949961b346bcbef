#pragma once
// The HTTP side of the server: POST /Client/<Call> on cpp-httplib, handed to the Backend.
#include <memory>
#include <string>

#include "server/backend.hpp"

namespace httplib {
class Server;
}

namespace zs {

class HttpServer {
  public:
    // One thread per open connection: a kept connection holds its thread until it idles out.
    explicit HttpServer(Backend& backend, int threads = 256);
    ~HttpServer();

    // Binds host:port (port 0 picks a free one); returns the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); returns false if the server could not run.
    bool run();
    void stop();
    // True while run() serves (a stop() before that is lost).
    bool is_running() const;
    // One line per request on standard error (call, status, time); never tickets or ids.
    bool log_requests = false;

  private:
    Backend& backend_;
    std::unique_ptr<httplib::Server> http_;
};

}  // namespace zs
