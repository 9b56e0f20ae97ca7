// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP or HTTPS download: libcurl on POSIX, WinHTTP on Windows. Only
// http and https addresses are fetched, redirects are followed only to http
// and https and at most `maxRedirects` times, and the body of an answer
// other than 2xx never reaches the sink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

struct HttpRequest {
    std::string url;
    int connectTimeoutSeconds = 15;
    int readTimeoutSeconds = 30; // no byte for this long ends the download
    int maxRedirects = 5;
    std::uint64_t maxBytes = 0; // the body's limit; 0 for none
};

enum class HttpOutcome {
    Ok,          // a 2xx answer, its whole body given to the sink
    NotFound,    // 404 or 410
    HttpError,   // another status (`status` holds it)
    TooLarge,    // the body is longer than maxBytes
    Timeout,     // no connection or no byte within its time
    BadRedirect, // a redirect to another scheme, or too many of them
    BadUrl,      // not an http or https address
    Cancelled,   // the progress callback said stop
    SinkRefused, // the sink said stop
    Failed,      // anything else: `error` says what
};

struct HttpResponse {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0;          // the last HTTP status seen, 0 for none
    std::string error;       // a short description of a failure
    std::uint64_t bytes = 0; // body bytes given to the sink
};

// Receives the body in pieces; false stops the download.
using HttpSink = std::function<bool(const char* data, std::size_t size)>;
// Called now and then while the download runs, with the body bytes so far
// and the announced length (0 when unknown); false cancels it.
using HttpProgress = std::function<bool(std::uint64_t received, std::uint64_t total)>;

HttpResponse httpGet(const HttpRequest& request, const HttpSink& sink, const HttpProgress& progress = {});

// The address begins with "http://" or "https://" (letter case ignored)
// and names a host.
bool isHttpUrl(const std::string& url);

// A description of an outcome for a message: "not found (404)", "timed out", ...
std::string describe(const HttpResponse& response);

} // namespace plat
