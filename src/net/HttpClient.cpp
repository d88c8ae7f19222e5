/*
 * Sends one POST per call over a fresh curl handle, so no connection or state carries over between
 * calls. httpPost sets the options, runs the transfer while appendBody gathers the answer, and
 * then reads the status and content type from the handle. The handle and the header list free
 * themselves on every return path.
 */
#include "net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace quillet::net {
namespace {

struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl may call this many times with pieces of the body. Returning any count other than the bytes
// received makes curl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Global initialization must happen before any handle is made, and call_once keeps simultaneous
// first calls from running it twice.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::string urlForDisplay(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    const auto hostStart = scheme + 3;
    const auto at = url.find('@', hostStart);
    const auto slash = url.find('/', hostStart);
    if (at == std::string::npos || (slash != std::string::npos && at > slash)) return url;
    return url.substr(0, hostStart) + url.substr(at + 1);
}

Result<HttpResponse, std::string> httpPost(const HttpRequest& request) {
    initOnce();
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return fail(std::string("Falha ao iniciar o cliente HTTP"));
    // Expect: 100-continue would only add a round trip for these small envelopes.
    std::unique_ptr<curl_slist, SlistFree> headers(curl_slist_append(nullptr, "Expect:"));
    for (const auto& [name, value] : request.headers) {
        curl_slist* list = curl_slist_append(headers.get(), (name + ": " + value).c_str());
        // Appending to a non-empty list returns the same head, so the old pointer must be released
        // before reset, or reset would free the list still in use. On failure the earlier list
        // stays owned.
        if (list) {
            (void)headers.release();
            headers.reset(list);
        }
    }
    HttpResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl does not copy this buffer, so the body must stay alive until the transfer ends. The
    // explicit size allows zero bytes inside it.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
    // Keeps curl from using signals for timeouts, which matters when several threads run.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, request.verifyPeer ? 1L : 0L);
    // 2 makes curl match the certificate's name against the host; it is switched together with the
    // certificate check.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, request.verifyPeer ? 2L : 0L);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer starts zeroed, so an empty one means curl gave no detail and the generic text
        // for the code is used.
        const std::string reason = errorText[0] ? errorText : curl_easy_strerror(rc);
        if (rc == CURLE_OPERATION_TIMEDOUT) return fail("tempo esgotado (" + reason + ")");
        return fail(reason);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    char* type = nullptr;
    // The string belongs to the handle and is null when the answer had no Content-Type, hence the
    // test and the copy.
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type);
    if (type) response.contentType = type;
    return response;
}

} // namespace quillet::net
