/*
 * Turns each backend call into one blocking POST and hands the outcome back as a value, so a test
 * can check a lost connection or an unreadable reply without catching anything. login builds on
 * call, call serialises its JSON and goes through raw, and raw alone sets headers and unpacks the
 * reply. A test that needs a body that is not valid JSON can use raw directly.
 */
#pragma once
// A plain HTTP caller of the backend for tests and benches: POST /Client/<call> with a JSON body.
#include <httplib.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace zl::test {

struct CallResult {
    int http = 0;  // 0: no answer
    nlohmann::json body;
    std::string retry_after;
    // body is null when no answer came and a discarded value when the reply was not JSON; neither
    // is an object, so both give 0.
    int code() const { return body.is_object() ? body.value("code", 0) : 0; }
    int error_code() const { return body.is_object() ? body.value("errorCode", 0) : 0; }
    const nlohmann::json& data() const { return body["data"]; }
};

class BackendHttp {
  public:
    explicit BackendHttp(int port) : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
        client_->set_read_timeout(10);
    }
    CallResult call(const std::string& name, const nlohmann::json& body,
                    const std::string& ticket = {},
                    const std::string& content_type = "application/json") {
        return raw(name, body.dump(), ticket, content_type);
    }
    CallResult raw(const std::string& name, const std::string& body, const std::string& ticket,
                   const std::string& content_type = "application/json") {
        httplib::Headers h;
        // An empty ticket sends no header at all, rather than an empty one.
        if (!ticket.empty()) h.emplace("X-Authorization", ticket);
        auto res = client_->Post(("/Client/" + name).c_str(), h, body, content_type.c_str());
        CallResult r;
        if (!res) return r;
        r.http = res->status;
        // The false turns off parse exceptions, so a garbage reply still comes back with its HTTP
        // status.
        r.body = nlohmann::json::parse(res->body, nullptr, false);
        r.retry_after = res->get_header_value("Retry-After");
        return r;
    }
    struct Login {
        std::string ticket, id;
        bool created = false;
    };
    Login login(const std::string& device, const std::string& title = "zulan") {
        auto r = call("LoginWithAndroidDeviceID",
                      {{"TitleId", title}, {"AndroidDeviceId", device}, {"CreateAccount", true}});
        // No answer (http 0) ends here too, with empty strings and created false.
        if (r.http != 200) return {};
        return {r.data()["SessionTicket"], r.data()["PlayFabId"], r.data()["NewlyCreated"]};
    }

  private:
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace zl::test
