#pragma once

#include "base/Result.h"

#include <string>
#include <utility>
#include <vector>

namespace quillet::net {

struct HttpRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long connectTimeoutMs = 10000;
    long timeoutMs = 30000;
    // HTTPS: check the server's certificate against the system's CA store. Off only when a
    // setting asks for it (a self-signed ERP server on the shop's network).
    bool verifyPeer = true;
};

struct HttpResponse {
    long status = 0;
    std::string contentType;
    std::string body;
};

// One HTTP POST over libcurl. An answer with any status is a response; only a transport failure
// (no connection, timeout, TLS failure) is an error, with curl's reason in Portuguese context.
[[nodiscard]] Result<HttpResponse, std::string> httpPost(const HttpRequest& request);

// The URL without user and password, for messages.
[[nodiscard]] std::string urlForDisplay(const std::string& url);

} // namespace quillet::net
