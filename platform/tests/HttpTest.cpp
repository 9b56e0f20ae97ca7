// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads from a real HTTP server on 127.0.0.1 that the test starts.
#include "platform/Http.h"
#include "platform/tests/TestFolder.h"
#include "tests/support/HttpServer.h"

#include <fstream>

namespace {

using namespace sorvtest;
using plat::HttpOutcome;

// Starts a local HTTP server for each test and checks how plat::httpGet reports success, errors,
// redirects, limits and stops. SetUp writes the served file before it starts the server, and skips
// the test if the server does not run. get sends one request and gathers the response, the body
// passed to the sink and the number of progress calls in a Got. The folder is declared before the
// server, so the server is destroyed first and its files outlive it.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir / "www");
        std::ofstream(dir / "www/DM-Foo.ut2", std::ios::binary) << body;
        server = std::make_unique<sorv::testing::LocalHttpServer>(dir / "www", dir / "requests.log");
        if (!server->running())
            GTEST_SKIP() << "python3 cannot start the test's HTTP server";
    }

    struct Got {
        plat::HttpResponse response;
        std::string body;
        int progressCalls = 0;
    };
    // A path that starts with "http" is used as a full address, and others are put on the test
    // server. The default maxBytes of 0 sets no limit, as the whole body arrives with it.
    Got get(const std::string& path, std::uint64_t maxBytes = 0, int readTimeout = 5)
    {
        Got g;
        plat::HttpRequest req;
        req.url = path.rfind("http", 0) == 0 ? path : server->url(path);
        req.connectTimeoutSeconds = 5;
        req.readTimeoutSeconds = readTimeout;
        req.maxBytes = maxBytes;
        // Both callbacks return true to go on. They hold g by reference, which works because they
        // are called before httpGet returns.
        g.response = plat::httpGet(
            req,
            [&](const char* d, std::size_t n) {
                g.body.append(d, n);
                return true;
            },
            [&](std::uint64_t, std::uint64_t) {
                ++g.progressCalls;
                return true;
            });
        return g;
    }

    // No proxy of the machine's environment stands between the test and its server.
    ScopedEnv noProxy{"no_proxy", "*"};
    ScopedEnv noHttpProxy{"http_proxy", nullptr};
    TempFolder dir;
    // 100003 bytes; the different ending makes a body that was cut short or joined wrongly fail
    // the comparison.
    const std::string body = std::string(100000, 'p') + "end";
    std::unique_ptr<sorv::testing::LocalHttpServer> server;
};

TEST_F(HttpTest, AFileComesWholeAndAMissingOneGivesNoBody)
{
    Got ok = get("/DM-Foo.ut2");
    EXPECT_EQ(ok.response.outcome, HttpOutcome::Ok);
    EXPECT_EQ(ok.response.status, 200);
    EXPECT_EQ(ok.body, body);
    EXPECT_EQ(ok.response.bytes, body.size());
    EXPECT_GT(ok.progressCalls, 0);

    Got missing = get("/DM-Bar.ut2");
    EXPECT_EQ(missing.response.outcome, HttpOutcome::NotFound);
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_TRUE(missing.body.empty()); // the error page never reaches the sink

    // A redirect within http is followed.
    Got moved = get("/to/DM-Foo.ut2");
    EXPECT_EQ(moved.response.outcome, HttpOutcome::Ok);
    EXPECT_EQ(moved.body, body);
}

TEST_F(HttpTest, RedirectsElsewhereOrTooManyAreNotFollowed)
{
    // The first two lead from http to another scheme, the last redirects without end. All three
    // share one outcome and leave the sink without data.
    for (const char* path : {"/to-ftp/DM-Foo.ut2", "/to-file/DM-Foo.ut2", "/loop/0"}) {
        SCOPED_TRACE(path);
        Got g = get(path);
        EXPECT_EQ(g.response.outcome, HttpOutcome::BadRedirect);
        EXPECT_TRUE(g.body.empty());
    }
    // The first request and five redirects; no sixth.
    int loops = 0;
    // Each comparison adds 1 or 0, so only requests for the loop are counted, whatever else the
    // server logged.
    for (const std::string& r : server->requests())
        loops += r.rfind("/loop/", 0) == 0;
    EXPECT_EQ(loops, 6);
}

TEST_F(HttpTest, LimitsTimeoutsAndStops)
{
    // One byte below the body's size must fail, and the exact size, 100003, must pass: the limit
    // is the largest size still allowed.
    Got big = get("/DM-Foo.ut2", body.size() - 1);
    EXPECT_EQ(big.response.outcome, HttpOutcome::TooLarge);
    EXPECT_LT(big.body.size(), body.size());
    EXPECT_EQ(get("/DM-Foo.ut2", body.size()).response.outcome, HttpOutcome::Ok);

    // A read timeout of one second instead of five keeps the wait for the silent server short.
    Got silent = get("/hang/DM-Foo.ut2", 0, 1);
    EXPECT_EQ(silent.response.outcome, HttpOutcome::Timeout);

    plat::HttpRequest req;
    req.url = server->url("/DM-Foo.ut2");
    // Which callback returns false decides the outcome: the progress callback gives Cancelled, the
    // sink SinkRefused.
    EXPECT_EQ(
        plat::httpGet(
            req, [](const char*, std::size_t) { return true; }, [](std::uint64_t, std::uint64_t) { return false; })
            .outcome,
        HttpOutcome::Cancelled);
    EXPECT_EQ(plat::httpGet(req, [](const char*, std::size_t) { return false; }).outcome, HttpOutcome::SinkRefused);
}

// Needs no server, hence a plain TEST: the refused addresses are only checked, and the good ones
// are not fetched.
TEST(HttpUrl, OnlyHttpAndHttpsAddressesAreFetched)
{
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"http://example.org/redirect", true},
        {"HTTPS://example.org", true},
        {"https://127.0.0.1:8080/x/", true},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///etc", false},
        {"example.org", false},
        {"http://a b/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::isHttpUrl(c.url), c.ok) << c.url;
        if (!c.ok) {
            plat::HttpRequest req;
            req.url = c.url;
            // httpGet has to refuse such an address by itself, so a caller that did not ask
            // isHttpUrl first still gets BadUrl.
            EXPECT_EQ(plat::httpGet(req, [](const char*, std::size_t) { return true; }).outcome, HttpOutcome::BadUrl);
        }
    }
}

} // namespace
