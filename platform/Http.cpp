// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Http.h"

#include "platform/Text.h"

namespace plat {

// Checks the form of an address before use and puts the outcome of a fetch into words. The two
// functions are independent and do no network access themselves.
bool isHttpUrl(const std::string& url)
{
    // Eight characters cover the longer scheme, and lowering keeps positions, so rest also fits
    // url.
    const std::string lower = lowerAscii(url.substr(0, 8));
    std::size_t rest = 0;
    if (lower.rfind("http://", 0) == 0)
        rest = 7;
    else if (lower.rfind("https://", 0) == 0)
        rest = 8;
    else
        return false;
    if (url.size() <= rest || url[rest] == '/' || url[rest] == '?' || url[rest] == '#')
        return false;
    // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string describe(const HttpResponse& r)
{
    switch (r.outcome) {
    case HttpOutcome::Ok: return "fetched";
    case HttpOutcome::NotFound: return "not found (" + std::to_string(r.status) + ")";
    case HttpOutcome::HttpError: return "the server answered " + std::to_string(r.status);
    case HttpOutcome::TooLarge: return "larger than the limit";
    case HttpOutcome::Timeout: return "no answer in time";
    case HttpOutcome::BadRedirect:
        return r.error.empty() ? "a redirect that is not followed" : "a redirect that is not followed: " + r.error;
    case HttpOutcome::BadUrl: return "not an http or https address";
    case HttpOutcome::Cancelled: return "cancelled";
    case HttpOutcome::SinkRefused: return r.error.empty() ? "refused" : r.error;
    // Leaves the switch for the shared return below.
    case HttpOutcome::Failed: break;
    }
    return r.error.empty() ? "failed" : r.error;
}

} // namespace plat
