// The server's route table finds a request's route as the desk registers them, and an answer's
// fields never carry a line break into the head.

#include "workstation/server/DeskRouteTable.h"

#include <gtest/gtest.h>

#include <string>

using workstation::server::DeskRequest;
using workstation::server::DeskResponse;
using workstation::server::DeskRouteTable;

namespace {

// Each route answers with its own name, so a lookup shows which one it found.
workstation::server::DeskRouteTable NamedRoutes()
{
    DeskRouteTable routes(100);
    const auto named = [](const char* name) {
        return [name](const DeskRequest&, DeskResponse& res) { res.SetContent(name, "text/plain"); };
    };
    routes.Get("/api/state", named("state"));
    routes.Post("/api/event", named("event"));
    routes.GetMatching(R"(/media/([0-9a-f]{4})/(proxy|peaks))", named("media file"));
    routes.GetMatching("/media(/.*)?", named("no media"));
    routes.Post("/api/media/upload", named("upload"), {.bodyLimit = 5000});
    routes.GetMatching("/api(/.*)?", named("no endpoint"));
    routes.GetMatching(".*", named("file"));
    return routes;
}

std::string Answered(const workstation::server::DeskRouteTable::Found& found)
{
    if (!found.route)
        return "status " + std::to_string(found.status);
    DeskResponse res;
    found.route->handler(DeskRequest(), res);
    return std::string(res.Text());
}

}  // namespace

TEST(DeskRouteTable, FindsExactPathsFirstThenPatternsInTheirOrder)
{
    const workstation::server::DeskRouteTable routes = NamedRoutes();
    struct Case {
        const char* method;
        const char* path;
        const char* route;
    };
    const Case cases[] = {
        {"GET", "/api/state", "state"},
        {"HEAD", "/api/state", "state"},
        {"POST", "/api/event", "event"},
        {"GET", "/api/event", "no endpoint"},
        {"POST", "/api/state", "status 404"},
        {"GET", "/media/0a1b/proxy", "media file"},
        {"GET", "/media/0a1b/proxy.mp4", "no media"},
        {"GET", "/media", "no media"},
        {"GET", "/mediax", "file"},
        {"GET", "/api/nothing", "no endpoint"},
        {"GET", "/desk.js", "file"},
        {"PUT", "/api/state", "status 404"},
        {"DELETE", "/desk.js", "status 404"},
        {"BREW", "/desk.js", "status 400"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Answered(routes.Find(c.method, c.path)), c.route) << c.method << " " << c.path;

    const auto media = routes.Find("GET", "/media/0a1b/peaks");
    ASSERT_TRUE(media.route);
    EXPECT_EQ(media.matches, (std::vector<std::string>{"/media/0a1b/peaks", "0a1b", "peaks"}));
}

TEST(DeskRouteTable, EachRouteHasItsBodyBound)
{
    const workstation::server::DeskRouteTable routes = NamedRoutes();
    EXPECT_EQ(routes.Find("POST", "/api/event").route->bodyLimit, 100u);
    EXPECT_EQ(routes.Find("POST", "/api/media/upload").route->bodyLimit, 5000u);
    EXPECT_EQ(routes.LargestBodyLimit(), 5000u);
}

TEST(DeskResponse, AFieldWithALineBreakIsNotSet)
{
    workstation::server::DeskResponse res;
    res.SetHeader("X-Name", "plain");
    res.SetHeader("X-Name", "two\r\nSet-Cookie: x=1");
    res.SetHeader("X-Other\n", "value");
    res.SetHeader("X-Lf", "a\nb");
    EXPECT_EQ(res.Header("x-name"), "plain");
    EXPECT_EQ(res.Headers().size(), 1u);
}
