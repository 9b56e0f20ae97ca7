// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP and HTTPS through WinHTTP. WinHTTP follows redirects only to http
// and https; a redirect it does not follow comes back as a 3xx answer.
#include "platform/Http.h"

#include "platform/Platform.h"
#include "platform/win32/Win32.h"

#include <winhttp.h>
#include <winsock2.h>

#include <vector>

namespace plat {

namespace {

// Downloads one URL with a blocking WinHTTP GET and passes the body to the caller's sink block by
// block as it arrives. httpGet splits the URL, opens session, connection and request in that
// order, sets the request's options before sending it, judges status and announced length, and
// then loops over reads. A stop on the way returns an HttpResponse whose outcome gives the reason;
// failure builds those that start from a Win32 error code. Handle objects own the three WinHTTP
// handles, so a return at any stage closes them in the reverse order of opening.
struct Handle {
    HINTERNET h = nullptr;
    Handle() = default;
    explicit Handle(HINTERNET v) : h(v) {}
    ~Handle()
    {
        if (h)
            WinHttpCloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const { return h != nullptr; }
};

// The first call only measures and the second fills the string. An empty string returns early
// because MultiByteToWideChar fails on a length of 0. The lengths leave out the terminator: two
// UTF-8 bytes for "é" give n = 1.
std::wstring wide(const std::string& s)
{
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
    return out;
}

// The outcome passed in is only the default: a timeout or redirect code replaces it.
HttpResponse failure(HttpOutcome outcome, DWORD code)
{
    HttpResponse r;
    r.outcome = outcome;
    if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) {
        r.outcome = HttpOutcome::Timeout;
        return r;
    }
    if (code == ERROR_WINHTTP_REDIRECT_FAILED) {
        r.outcome = HttpOutcome::BadRedirect;
        r.error = "to a scheme other than http and https, or too many";
        return r;
    }
    r.error = win32::errorText(code);
    return r;
}

} // namespace

HttpResponse httpGet(const HttpRequest& request, const HttpSink& sink, const HttpProgress& progress)
{
    HttpResponse r;
    if (!isHttpUrl(request.url)) {
        r.outcome = HttpOutcome::BadUrl;
        return r;
    }
    const std::wstring url = wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into url instead of a copy. The parts
    // have no terminator of their own, so they are copied by length below, while url is still
    // alive.
    parts.dwHostNameLength = DWORD(-1);
    parts.dwUrlPathLength = DWORD(-1);
    parts.dwExtraInfoLength = DWORD(-1);
    parts.dwSchemeLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)) {
        r.outcome = HttpOutcome::BadUrl;
        return r;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra info holds the query: "/a" and "?b=1" become "/a?b=1".
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty())
        path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    const Version v = programVersion();
    const std::wstring agent = wide("Sorvane2004/" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                    std::to_string(v.revision));
    Handle session(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    // GetLastError is read before the return runs the destructors, whose closing calls could
    // change the code.
    if (!session)
        return failure(HttpOutcome::Failed, GetLastError());
    const int connectMs = request.connectTimeoutSeconds * 1000;
    const int readMs = request.readTimeoutSeconds * 1000;
    WinHttpSetTimeouts(session.h, connectMs, connectMs, readMs, readMs);
    Handle connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
    if (!connection)
        return failure(HttpOutcome::Failed, GetLastError());
    Handle req(WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (!req)
        return failure(HttpOutcome::Failed, GetLastError());
    WinHttpSetTimeouts(req.h, connectMs, connectMs, readMs, readMs);
    // The wait for the response headers has a limit of its own, which WinHttpSetTimeouts does not
    // set.
    DWORD responseMs = DWORD(readMs);
    WinHttpSetOption(req.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs, sizeof responseMs);
    // One connection a download: none is kept for a later one.
    DWORD noKeepAlive = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(req.h, WINHTTP_OPTION_DISABLE_FEATURE, &noKeepAlive, sizeof noKeepAlive);
    DWORD redirects = DWORD(request.maxRedirects);
    WinHttpSetOption(req.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
    // A redirect from https to http is not followed either and ends in the 3xx branch below.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(req.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    if (!WinHttpSendRequest(req.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(req.h, nullptr))
        return failure(HttpOutcome::Failed, GetLastError());

    DWORD status = 0, size = sizeof status;
    // The number flag stores the status as a DWORD. Should the query fail, status stays 0 and ends
    // as HttpError.
    WinHttpQueryHeaders(req.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                        &status, &size, WINHTTP_NO_HEADER_INDEX);
    r.status = int(status);
    if (status == 404 || status == 410) {
        r.outcome = HttpOutcome::NotFound;
        return r;
    }
    if (status >= 300 && status <= 399) {
        r.outcome = HttpOutcome::BadRedirect;
        r.error = "to a scheme other than http and https, or too many";
        return r;
    }
    if (status < 200 || status > 299) {
        r.outcome = HttpOutcome::HttpError;
        return r;
    }
    // Stays 0 when the server announces no length, as with a chunked answer; the read loop then
    // enforces maxBytes alone.
    std::uint64_t total = 0;
    {
        wchar_t text[32] = {};
        DWORD textSize = sizeof text;
        if (WinHttpQueryHeaders(req.h, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &textSize,
                                WINHTTP_NO_HEADER_INDEX))
            total = std::wcstoull(text, nullptr, 10);
    }
    if (request.maxBytes && total > request.maxBytes) {
        r.outcome = HttpOutcome::TooLarge;
        return r;
    }
    std::vector<char> buf(64 * 1024);
    for (;;) {
        // Asked before each read, so the first call reports 0 bytes and a cancel takes effect
        // between two blocks.
        if (progress && !progress(r.bytes, total)) {
            r.outcome = HttpOutcome::Cancelled;
            return r;
        }
        DWORD got = 0;
        if (!WinHttpReadData(req.h, buf.data(), DWORD(buf.size()), &got)) {
            HttpResponse f = failure(HttpOutcome::Failed, GetLastError());
            f.status = r.status;
            f.bytes = r.bytes;
            return f;
        }
        // A successful read of 0 bytes marks the end of the body.
        if (got == 0)
            break;
        // Checked before the sink sees the block, so the sink gets no more than maxBytes. With a
        // limit of 100000, a second block of 65536 would make 131072 and is dropped.
        if (request.maxBytes && r.bytes + got > request.maxBytes) {
            r.outcome = HttpOutcome::TooLarge;
            return r;
        }
        if (!sink(buf.data(), got)) {
            r.outcome = HttpOutcome::SinkRefused;
            return r;
        }
        r.bytes += got;
    }
    r.outcome = HttpOutcome::Ok;
    return r;
}

} // namespace plat
