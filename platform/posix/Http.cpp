// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP and HTTPS through libcurl.
#include "platform/Http.h"

#include "platform/Platform.h"

#include <curl/curl.h>

#include <mutex>

namespace plat {

namespace {

// The body of an answer that is not passed on (an error page) is read up
// to this many bytes, then the transfer stops.
constexpr std::uint64_t kIgnoredBodyBytes = 64 * 1024;

// Lives on httpGet's stack for one transfer and is the user pointer of both callbacks. The three
// flags keep the reason for a stop, since curl itself reports only a general write or abort error.
struct Transfer {
    CURL* curl = nullptr;
    const HttpSink* sink = nullptr;
    const HttpProgress* progress = nullptr;
    std::uint64_t maxBytes = 0;
    std::uint64_t bytes = 0;
    std::uint64_t ignored = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    bool cancelled = false;
};

long statusOf(CURL* curl)
{
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// Passes 2xx bodies to the sink and discards others. Returning a count other than n makes curl end
// the transfer, which is how the limits here take effect.
std::size_t onBody(char* data, std::size_t one, std::size_t count, void* user)
{
    Transfer& t = *static_cast<Transfer*>(user);
    const std::size_t n = one * count;
    const long status = statusOf(t.curl);
    if (status < 200 || status > 299) {
        t.ignored += n;
        return t.ignored > kIgnoredBodyBytes ? 0 : n;
    }
    // Checked before the sink runs, so the sink never receives more than maxBytes: with a limit of
    // 1000, 900 taken and 200 arriving, the sum of 1100 stops the transfer at 900. A limit of 0
    // means none.
    if (t.maxBytes && t.bytes + n > t.maxBytes) {
        t.tooLarge = true;
        return 0;
    }
    if (!(*t.sink)(data, n)) {
        t.sinkRefused = true;
        return 0;
    }
    t.bytes += n;
    return n;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    Transfer& t = *static_cast<Transfer*>(user);
    // An empty function is skipped. curl passes a total of 0 while the size is unknown; a false
    // answer aborts the transfer through the return value 1.
    if (t.progress && *t.progress && !(*t.progress)(std::uint64_t(now), std::uint64_t(total))) {
        t.cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpResponse httpGet(const HttpRequest& request, const HttpSink& sink, const HttpProgress& progress)
{
    HttpResponse r;
    if (!isHttpUrl(request.url)) {
        r.outcome = HttpOutcome::BadUrl;
        return r;
    }
    static std::once_flag once;
    // Global set-up must run once before handles are used, even when several threads make their
    // first request together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "the HTTP library could not start";
        return r;
    }
    Transfer t;
    t.curl = curl;
    t.sink = &sink;
    t.progress = &progress;
    t.maxBytes = request.maxBytes;
    const Version v = programVersion();
    const std::string agent = "Sorvane2004/" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                              std::to_string(v.revision);
    char errorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    // Keeps curl from using signals for its timeouts, which a program with threads needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(request.connectTimeoutSeconds));
    // No byte for the read timeout: below one byte a second for that long.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(request.readTimeoutSeconds));
    // Lets curl refuse an announced size before the body arrives; the count in onBody covers
    // answers that announce none.
    if (request.maxBytes)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Progress is off by default in curl; without this onProgress is not called and a transfer
    // cannot be cancelled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode rc = curl_easy_perform(curl);
    r.status = int(statusOf(curl));
    r.bytes = t.bytes;
    // The order matters. The flags come first because a stop by a callback also makes rc an error,
    // which would otherwise be reported as Failed. 404 and 410 come before rc for the same reason:
    // an error page cut short by onBody still counts as NotFound.
    if (t.cancelled)
        r.outcome = HttpOutcome::Cancelled;
    else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        r.outcome = HttpOutcome::TooLarge;
    else if (t.sinkRefused)
        r.outcome = HttpOutcome::SinkRefused;
    else if (r.status == 404 || r.status == 410)
        r.outcome = HttpOutcome::NotFound;
    else if (rc == CURLE_OPERATION_TIMEDOUT)
        r.outcome = HttpOutcome::Timeout;
    else if (rc == CURLE_TOO_MANY_REDIRECTS) {
        r.outcome = HttpOutcome::BadRedirect;
        r.error = "more than " + std::to_string(request.maxRedirects) + " redirects";
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The first address is http or https: a redirect led elsewhere.
        r.outcome = HttpOutcome::BadRedirect;
        r.error = "to a scheme other than http and https";
    } else if (rc != CURLE_OK) {
        r.outcome = HttpOutcome::Failed;
        r.error = errorText[0] ? errorText : curl_easy_strerror(rc);
    } else if (r.status >= 300 && r.status <= 399) {
        // rc is CURLE_OK here, so curl ended on the 3xx answer itself without following it.
        r.outcome = HttpOutcome::BadRedirect;
        r.error = "a redirect without a usable address";
    } else if (r.status < 200 || r.status > 299)
        r.outcome = HttpOutcome::HttpError;
    else
        r.outcome = HttpOutcome::Ok;
    curl_easy_cleanup(curl);
    return r;
}

} // namespace plat
