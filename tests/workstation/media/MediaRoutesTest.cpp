// The media routes behind the desk server's guard on 127.0.0.1: files by clip GUID with ranges
// and caching headers, the capability, token and origin rules, and no path taken from the
// request.

#include "workstation/RecordingDeskBackend.h"
#include "workstation/TempFolder.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/server/DeskMediaRoutes.h"
#include "workstation/server/DeskServer.h"
#include "workstation/server/DeskSessionKeys.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::server;

namespace {

class MediaRoutesTest : public testing::Test {
protected:
    MediaRoutesTest()
    {
        ClipRecord record;
        // The length of 100 frames comes back in the media listing below. The source file is named
        // but not written: the tests serve the proxy, and nothing here reads the source.
        record.info = {"", "with media", 100, 1, 2, 3, 0, 0, (m_folder / "source.mov").string()};
        m_clip = m_library.AddClip(record).guid;
        // The same record without a media file makes the second clip, which gets no jobs.
        record.info.mediaFile.clear();
        m_bare = m_library.AddClip(record).guid;
        // The proxy's bytes count up, so a range shows which bytes came.
        for (int i = 0; i < 1000; ++i)
            m_bytes.push_back(static_cast<char>(i % 251));
        // An ofstream makes no folders, so the proxy's folder must be there first.
        fs::create_directories(m_cache.FileOf(m_clip, MediaJobKind::proxy).parent_path());
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the server starts. The proxy is written by hand and its job stays queued.
        std::ofstream(m_cache.FileOf(m_clip, MediaJobKind::proxy), std::ios::binary) << m_bytes;
        // Lies beside the cache folder; its text is the mark that a path has led out of the cache.
        std::ofstream(m_folder / "secret.txt") << "outside the cache";

        DeskServerOptions server;
        server.media = std::make_shared<DeskMediaRoutes>(m_library, m_jobs);
        m_server = std::make_unique<DeskServer>(m_backend, server);
        // Start comes before the client, which needs the port the server then reports.
        m_server->Start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
    }

    // The proxy's address as the page is given it, for the clip spelt as given.
    std::string ProxyPath(const std::string& clip)
    {
        const auto media = Get("/api/media?clip=" + m_clip, {{"X-TG-Token", m_server->Token()}});
        const std::string url = json::parse(media->body)["urls"]["proxy"];
        return "/media/" + clip + "/proxy" + url.substr(url.find('?'));
    }

    // An address with a capability made with the server's own key, for any clip, kind and expiry.
    std::string WithCapability(const std::string& clip, const std::string& kind, std::int64_t expiry) const
    {
        const DeskSessionKeys keys(m_server->Token(), m_server->Key());
        return "/media/" + clip + "/" + kind + "?exp=" + std::to_string(expiry) +
               "&cap=" + keys.Capability(clip, kind, expiry);
    }

    httplib::Result Get(const std::string& path, httplib::Headers headers = {}) { return m_client->Get(path, headers); }

    TempFolder m_folder;
    SqliteLibraryStore m_library{m_folder / "library.db"};
    workstation::media::MediaCache m_cache{m_folder / "cache"};
    workstation::media::MediaJobQueue m_jobs{m_library, m_cache};
    std::string m_clip, m_bare, m_bytes;
    workstation::test::RecordingDeskBackend m_backend;
    std::unique_ptr<DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

// The slice of m_bytes expected in the body is given by first and length; a 416 row leaves both at
// 0, as its body is not compared.
struct RangeCase {
    const char* range;  // empty: none
    int status;
    std::size_t first, length;
    const char* contentRange;
};

TEST_F(MediaRoutesTest, RangesAreAnsweredFromTheFile)
{
    const RangeCase cases[] = {
        {"", 200, 0, 1000, ""},
        {"bytes=0-99", 206, 0, 100, "bytes 0-99/1000"},
        {"bytes=990-", 206, 990, 10, "bytes 990-999/1000"},
        {"bytes=-5", 206, 995, 5, "bytes 995-999/1000"},
        {"bytes=900-5000", 206, 900, 100, "bytes 900-999/1000"},
        {"bytes=-5000", 206, 0, 1000, "bytes 0-999/1000"},
        {"bytes=1000-", 416, 0, 0, "bytes */1000"},
        {"bytes=5000-6000", 416, 0, 0, "bytes */1000"},
        // Several ranges get the whole file; a field that names no range is not met.
        {"bytes=0-1, 5-6", 200, 0, 1000, ""},
        {"bytes=9-2", 416, 0, 0, "bytes */1000"},
        {"bytes=a-b", 416, 0, 0, "bytes */1000"},
        {"bytes=-", 416, 0, 0, "bytes */1000"},
        {"frames=0-5", 416, 0, 0, "bytes */1000"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.range);
        httplib::Headers headers;
        if (*c.range)
            headers.emplace("Range", c.range);
        const auto res = Get(ProxyPath(m_clip), headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(c.status, res->status);
        EXPECT_EQ(c.contentRange, res->get_header_value("Content-Range"));
        if (c.status == 416)
            continue;
        EXPECT_EQ(m_bytes.substr(c.first, c.length), res->body);
        EXPECT_EQ("video/mp4", res->get_header_value("Content-Type"));
        EXPECT_EQ("bytes", res->get_header_value("Accept-Ranges"));
    }
}

TEST_F(MediaRoutesTest, CachingHeadersLetABrowserAskAgainCheaply)
{
    const auto first = Get(ProxyPath(m_clip));
    ASSERT_TRUE(first);
    EXPECT_EQ("private, max-age=3600", first->get_header_value("Cache-Control"));
    // get_header_value reads the first of several equal headers; the count catches a second one
    // with another rule.
    EXPECT_EQ(1u, first->get_header_value_count("Cache-Control"));
    EXPECT_FALSE(first->get_header_value("Last-Modified").empty());
    const std::string etag = first->get_header_value("ETag");
    // Without a tag the next request would ask nothing, so the test stops here.
    ASSERT_FALSE(etag.empty());
    const auto again = Get(ProxyPath(m_clip), {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(304, again->status);
    EXPECT_TRUE(again->body.empty());
}

struct Asked {
    std::string path;
    httplib::Headers headers;
    int status;
};

TEST_F(MediaRoutesTest, TheTokenAndTheOriginRulesHold)
{
    const std::string bare = "/media/" + m_clip + "/proxy";
    const std::string own = "http://127.0.0.1:" + std::to_string(m_server->Port());
    const Asked cases[] = {
        {bare, {}, 401},
        {bare + "?token=0123456789abcdef0123456789abcdef", {}, 401},
        {bare + "?token=" + m_server->Token(), {}, 401},  // a token in an address opens nothing
        {bare + "?token=", {}, 401},
        {bare, {{"X-TG-Token", m_server->Token()}}, 200},
        {ProxyPath(m_clip), {}, 200},
        {ProxyPath(m_clip), {{"Origin", own}}, 200},
        {ProxyPath(m_clip), {{"Origin", "http://example.com"}}, 403},
        {ProxyPath(m_clip), {{"Host", "example.com"}}, 403},
        {"/api/media/jobs", {}, 401},
        {"/api/media/jobs?token=" + m_server->Token(), {}, 401},  // the API's token is a header
        {"/api/media/jobs", {{"X-TG-Token", m_server->Token()}}, 200},
    };
    for (const Asked& asked : cases) {
        SCOPED_TRACE(asked.path);
        const auto res = Get(asked.path, asked.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(asked.status, res->status) << res->body;
        if (asked.status != 200) {
            EXPECT_EQ(std::string::npos, res->body.find(m_bytes.substr(0, 20)));
        }
    }
}

// A capability opens one kind of one clip's media until it expires, and only on the run
// that made it: what anyone collected of its addresses is worth minutes at most.
TEST_F(MediaRoutesTest, ACapabilityOpensOneFileForMinutesOnOneRun)
{
    const std::int64_t now = DeskSessionKeys::CapabilityExpiry() - DeskSessionKeys::kCapabilityLifetime.count();
    const std::string given = ProxyPath(m_clip);
    const std::string query = given.substr(given.find('?'));
    const DeskSessionKeys otherRun(m_server->Token());
    const Asked cases[] = {
        {given, {}, 200},
        {WithCapability(m_clip, "proxy", now + 60), {}, 200},
        {"/media/" + m_clip + "/thumbnails" + query, {}, 401},  // another kind
        {"/media/" + m_bare + "/proxy" + query, {}, 401},       // another clip
        {WithCapability(m_clip, "proxy", now - 5), {}, 401},    // expired
        {WithCapability(m_clip, "proxy", now + 2 * DeskSessionKeys::kCapabilityLifetime.count()), {}, 401},
        {"/media/" + m_clip + "/proxy?exp=" + std::to_string(now + 60) +
             "&cap=" + otherRun.Capability(m_clip, "proxy", now + 60),
         {},
         401},  // made by another run of tgedit
        {given + "&cap=00", {}, 401},
        {"/media/" + m_clip + "/proxy" + query.substr(0, query.find("&cap=")), {}, 401},
    };
    for (const Asked& asked : cases) {
        SCOPED_TRACE(asked.path);
        const auto res = Get(asked.path, asked.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(asked.status, res->status) << res->body;
    }
}

TEST_F(MediaRoutesTest, OnlyAClipTheLibraryKnowsNamesAFile)
{
    const std::string paths[] = {
        "/media/" + m_clip + "/proxy.mp4",
        "/media/" + m_clip + "/../../secret.txt",
        "/media/" + m_clip + "/%2e%2e/%2e%2e/secret.txt",
        "/media/..%2F..%2Fsecret.txt/proxy",
        "/media/" + m_clip + "/source",
        "/media/00000000-0000-0000-0000-000000000000/proxy",
        "/media/" + m_bare + "/proxy",       // a clip without media
        "/media/" + m_clip + "/thumbnails",  // not made yet
        "/media/" + fs::path(m_folder / "secret.txt").string(),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto res = Get(path, {{"X-TG-Token", m_server->Token()}});
        ASSERT_TRUE(res);
        EXPECT_TRUE(res->status == 404 || res->status == 400) << res->status;
        EXPECT_EQ(std::string::npos, res->body.find("outside the cache"));
    }
    // Either case of the GUID names the same clip.
    std::string lower = m_clip;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(200, Get(ProxyPath(lower))->status);
}

TEST_F(MediaRoutesTest, TheClipsMediaAndJobsAreListed)
{
    const httplib::Headers token{{"X-TG-Token", m_server->Token()}};
    const auto media = Get("/api/media?clip=" + m_clip, token);
    ASSERT_TRUE(media);
    ASSERT_EQ(200, media->status) << media->body;
    const json info = json::parse(media->body);
    EXPECT_TRUE(info["hasMedia"]);
    EXPECT_EQ(100, info["frames"]);
    EXPECT_EQ(json::array({25, 1}), info["rate"]);
    EXPECT_TRUE(info["proxy"].is_string());
    EXPECT_TRUE(info["thumbnails"].is_null());
    EXPECT_EQ(200, Get(info["urls"]["proxy"])->status) << "the address given opens the file";
    EXPECT_TRUE(info["urls"]["thumbnails"].is_null());
    EXPECT_EQ(404, Get("/api/media?clip=nothing", token)->status);

    const json jobs = json::parse(Get("/api/media/jobs", token)->body)["jobs"];
    ASSERT_EQ(3u, jobs.size()) << "one job of each kind for the clip with media";
    EXPECT_EQ("queued", jobs[0]["state"]);
    const std::string cancel = "/api/media/jobs/" + std::to_string(jobs[0]["id"].get<int>()) + "/cancel";
    EXPECT_EQ(200, m_client->Post(cancel, token, "", "application/json")->status);
    EXPECT_EQ(409, m_client->Post(cancel, token, "", "application/json")->status);
    EXPECT_EQ(401, m_client->Post(cancel, "", "application/json")->status);
}

}  // namespace
