// Media files handed over by the page, through the desk server on 127.0.0.1: streamed into the
// media cache, imported as `tgedit import` imports, bad files refused with their reason and
// nothing left behind, the upload's own bound, and the guard before any byte is written.

#include "workstation/RecordingDeskBackend.h"
#include "workstation/TempFolder.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/media/MediaImport.h"
#include "workstation/server/DeskMediaUpload.h"
#include "workstation/server/DeskServer.h"
#include "workstation/server/RawHttp.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::media;
using namespace workstation::server;
using namespace std::chrono_literals;

namespace {

// Reads in binary mode, so the bytes can be compared with what was sent. A file that cannot be
// opened gives an empty string, not an error.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

fs::path Media(const std::string& name)
{
    return fs::path(TG_TEST_MEDIA) / name;
}

// A folder that does not exist gives an empty list, because the error goes to ec instead of being
// thrown. Tests rely on this before a first upload has made the folder. The order is the file
// system's, so lists of more than one file are not compared.
std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path());
    return files;
}

class MediaUploadTest : public testing::Test {
protected:
    // Derived fixtures pass a small bound here to go over it with little data. The upload handler
    // is kept in m_upload as well as in the server's options, so that tests can ask it for its
    // folder.
    explicit MediaUploadTest(std::uint64_t maxBytes = DeskMediaUpload::kDefaultMaxBytes)
    {
        m_upload = std::make_shared<DeskMediaUpload>(m_library, m_jobs, maxBytes);
        DeskServerOptions server;
        server.upload = m_upload;
        m_server = std::make_unique<DeskServer>(m_backend, server);
        m_server->Start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
    }

    httplib::Result Upload(const std::string& query, const std::string& body, httplib::Headers headers = {})
    {
        headers.emplace("X-TG-Token", m_server->Token());
        return m_client->Post(std::string(DeskMediaUpload::kPath) + query, headers, body, "application/octet-stream");
    }

    std::string Head(std::size_t length, const std::string& name) const
    {
        return "POST " + std::string(DeskMediaUpload::kPath) + "?name=" + name +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) +
               "\r\nX-TG-Token: " + m_server->Token() + "\r\nContent-Length: " + std::to_string(length) +
               "\r\nConnection: close\r\n\r\n";
    }

    TempFolder m_folder;
    SqliteLibraryStore m_library{m_folder / "library.db"};
    MediaJobQueue m_jobs{m_library, MediaCache(m_folder / "cache")};
    std::shared_ptr<DeskMediaUpload> m_upload;
    workstation::test::RecordingDeskBackend m_backend;
    std::unique_ptr<DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

TEST_F(MediaUploadTest, AFileOfMediaBecomesAClipWithItsJobs)
{
    const std::string bytes = Bytes(Media("df2997_8ch.mov"));
    // The %20 becomes a space in the clip's name and .MOV is dropped from it; the kept file has
    // the extension in lower case.
    const auto res = Upload("?name=Interview%20df2997.MOV", bytes);
    ASSERT_TRUE(res);
    ASSERT_EQ(200, res->status) << res->body;
    const json clip = json::parse(res->body)["clip"];
    EXPECT_EQ("Interview df2997", clip["name"]);
    EXPECT_EQ(8, clip["channels"]);

    // What `tgedit import` makes of the same file.
    const ClipInfo imported = PlanMediaImport(Media("df2997_8ch.mov"), std::nullopt).clip->info;
    const auto info = m_library.GetClip(clip["guid"].get<std::string>());
    ASSERT_TRUE(info);
    EXPECT_EQ(imported.lengthFrames, info->lengthFrames);
    EXPECT_EQ(imported.videoStandard, info->videoStandard);
    EXPECT_EQ(imported.audioChannels, info->audioChannels);
    EXPECT_EQ(imported.mediaClasses, info->mediaClasses);
    EXPECT_EQ(FramesToTimecodeText(imported.videoStandard, imported.lengthFrames), clip["lengthText"]);
    EXPECT_EQ(VideoStandardName(imported.videoStandard), clip["standardName"]);
    // Kept whole in the uploads folder under a name of the server's making, the only file there.
    const fs::path kept = info->mediaFile;
    // canonical resolves links, so a temporary folder reached by two spellings still compares
    // equal.
    EXPECT_EQ(fs::canonical(m_upload->Folder()), fs::canonical(kept.parent_path()));
    EXPECT_EQ(".mov", kept.extension());
    EXPECT_EQ(bytes, Bytes(kept));
    EXPECT_EQ(std::vector<fs::path>{kept}, FilesIn(m_upload->Folder()));
    int jobs = 0;
    // Each match adds 1: one queued job of each of the three kinds, as nothing in this test runs
    // them.
    for (const MediaJob& job : m_library.ListMediaJobs())
        jobs += job.clipGuid == info->guid && job.state == MediaJobState::queued;
    EXPECT_EQ(3, jobs);
}

struct BadFile {
    const char* file;
    const char* says;  // a part of the reason
};

TEST_F(MediaUploadTest, AFileThatGivesNoClipIsRefusedWithItsReasonAndLeavesNothing)
{
    const BadFile cases[] = {
        {"notes.txt", "not a media file"},  {"subtitles.srt", "neither picture nor sound"},
        {"truncated.mov", "cut short"},     {"r48.mov", "48 frames per second"},
        {"vfr.mkv", "variable frame rate"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.file);
        const auto res = Upload(std::string("?name=") + c.file, Bytes(Media(c.file)));
        ASSERT_TRUE(res);
        EXPECT_EQ(422, res->status) << res->body;
        const std::string error = json::parse(res->body)["error"];
        EXPECT_EQ(0u, error.find(std::string(c.file) + ": ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
        EXPECT_EQ(std::string::npos, error.find(m_folder.Path().string())) << "no path of the server's";
    }
    EXPECT_TRUE(m_library.ListClips().empty());
    EXPECT_TRUE(FilesIn(m_upload->Folder()).empty());
}

struct StandardCase {
    const char* file;
    const char* standard;  // the query's, or null for none
    std::uint32_t clipStandard;
    const char* conformed;  // null when the answer has none
};

// The page's standard chooser: automatic unless chosen, with any name --standard takes.
TEST_F(MediaUploadTest, TheChosenStandardIsHonouredAndAVariableRateIsConformed)
{
    const StandardCase cases[] = {
        {"phone_vfr.mp4", nullptr, 0x2, "variable frame rate, conformed to 29.97: 90 frames"},
        {"phone_vfr.mp4", "auto", 0x2, "variable frame rate, conformed to 29.97: 90 frames"},
        {"phone_vfr.mp4", "25", 0x1, "variable frame rate, conformed to 25: 75 frames"},
        {"phone_vfr.mov", "ntsc30", 0x4, "variable frame rate, conformed to 30: 60 frames"},
        {"h264_60.mp4", "59.94", 0x800, nullptr},
        {"hevc_25.mp4", "", 0x1, nullptr},
    };
    for (const StandardCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + (c.standard ? c.standard : "(none)"));
        const std::string query =
            std::string("?name=") + c.file + (c.standard ? std::string("&standard=") + c.standard : "");
        const auto res = Upload(query, Bytes(fs::path(TG_FOOTAGE_CORPUS) / c.file));
        ASSERT_TRUE(res);
        ASSERT_EQ(200, res->status) << res->body;
        const json answer = json::parse(res->body);
        EXPECT_EQ(c.clipStandard, answer["clip"]["standard"]);
        if (c.conformed) {
            ASSERT_TRUE(answer.contains("conformed")) << res->body;
            EXPECT_EQ(c.conformed, answer["conformed"]["text"]);
            EXPECT_EQ(std::string(c.conformed)
                          .find(answer["conformed"]["rate"].get<std::string>() + ": " +
                                std::to_string(answer["conformed"]["frames"].get<int>()) + " frames"),
                      std::string(c.conformed).find(" to ") + 4);
        } else
            EXPECT_FALSE(answer.contains("conformed")) << res->body;
    }
    EXPECT_EQ(std::size(cases), m_library.ListClips().size());
}

TEST_F(MediaUploadTest, ARateOfNoStandardAsksForOneAndABadStandardIsNamed)
{
    const std::string bytes = Bytes(fs::path(TG_FOOTAGE_CORPUS) / "h264_60.mp4");
    const auto unchosen = Upload("?name=h264_60.mp4", bytes);
    ASSERT_TRUE(unchosen);
    EXPECT_EQ(422, unchosen->status);
    const json refusal = json::parse(unchosen->body);
    EXPECT_EQ(true, refusal["chooseStandard"]);
    EXPECT_EQ(std::string::npos, refusal["error"].get<std::string>().find("--standard")) << "no flag the page lacks";

    for (const char* standard : {"60", "pal", "0x80"}) {
        const auto bad = Upload(std::string("?name=h264_60.mp4&standard=") + standard, bytes);
        ASSERT_TRUE(bad);
        EXPECT_EQ(400, bad->status);
        const std::string error = json::parse(bad->body)["error"];
        EXPECT_NE(std::string::npos, error.find(std::string("\"") + standard + "\" is no video standard")) << error;
        EXPECT_NE(std::string::npos, error.find("auto, 25, 50i, 29.97, 30, 24, 50, 59.94")) << error;
    }
    EXPECT_TRUE(m_library.ListClips().empty());
    EXPECT_TRUE(FilesIn(m_upload->Folder()).empty());
}

TEST_F(MediaUploadTest, TheNameNamesTheClipOnly)
{
    const std::string bytes = Bytes(Media("p25_2ch.mov"));
    // What follows the last slash or backslash counts, less its extension: the second name decodes
    // to C:\Users\desk\新闻.mp4 and gives 新闻. A dot at the start begins no extension, so .hidden
    // stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"..%2F..%2Fescape.mov", "escape"},
        {"C:%5CUsers%5Cdesk%5C%E6%96%B0%E9%97%BB.mp4", "新闻"},
        {"no-extension", "no-extension"},
        {".hidden", ".hidden"},
    };
    for (const auto& [name, clipName] : cases) {
        SCOPED_TRACE(name);
        const auto res = Upload(std::string("?name=") + name, bytes);
        ASSERT_TRUE(res);
        ASSERT_EQ(200, res->status) << res->body;
        EXPECT_EQ(clipName, json::parse(res->body)["clip"]["name"]);
    }
    for (const fs::path& file : FilesIn(m_upload->Folder()))
        EXPECT_EQ(bytes, Bytes(file));
    // Four uploads of the same bytes stay four files, so their names do not collide. The count
    // also keeps the loop above from passing on an empty folder.
    EXPECT_EQ(4u, FilesIn(m_upload->Folder()).size());
    // Places in the folders above, where a ../ taken from the name could have put the file.
    EXPECT_FALSE(fs::exists(m_folder / "escape.mov"));
    EXPECT_FALSE(fs::exists(m_folder / "cache" / "escape.mov"));

    // No name, an empty one, and one that ends in a slash, with nothing left after it: none of
    // them can name a clip.
    for (const char* query : {"", "?name=", "?name=a%2F"}) {
        const auto res = Upload(query, bytes);
        ASSERT_TRUE(res);
        EXPECT_EQ(400, res->status) << query;
    }
}

// The body is written as it comes: half of it is in the cache before the rest is sent.
TEST_F(MediaUploadTest, TheBodyGoesToTheCacheAsItComes)
{
    const std::string bytes = Bytes(Media("p25_2ch.mov"));
    const int fd = rawhttp::Connect(m_server->Port());
    ASSERT_GE(fd, 0);
    const std::size_t half = bytes.size() / 2;
    ASSERT_TRUE(rawhttp::SendAll(fd, Head(bytes.size(), "half.mov") + bytes.substr(0, half)));
    std::uintmax_t written = 0;
    for (auto until = std::chrono::steady_clock::now() + 10s;
         written < half && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
        const auto files = FilesIn(m_upload->Folder());
        std::error_code ec;
        written = files.size() == 1 ? fs::file_size(files[0], ec) : 0;
    }
    EXPECT_EQ(half, written);
    ASSERT_TRUE(rawhttp::SendAll(fd, bytes.substr(half)));
    EXPECT_EQ(200, rawhttp::StatusOf(rawhttp::ReadUntilClosed(fd)));
    close(fd);
    ASSERT_EQ(1u, m_library.ListClips().size());
    EXPECT_EQ(bytes, Bytes(m_library.ListClips()[0].mediaFile));
}

TEST_F(MediaUploadTest, TheGuardStandsBeforeAnyByteIsWritten)
{
    const std::string bytes = Bytes(Media("p25_2ch.mov"));
    const std::string path = std::string(DeskMediaUpload::kPath) + "?name=a.mov";
    const std::string own = "http://127.0.0.1:" + std::to_string(m_server->Port());
    const std::pair<httplib::Headers, int> cases[] = {
        {{}, 401},
        {{{"X-TG-Token", "0123456789abcdef0123456789abcdef"}}, 401},
        {{{"X-TG-Token", m_server->Token()}, {"Origin", "http://example.com"}}, 403},
        {{{"X-TG-Token", m_server->Token()}, {"Origin", own}}, 200},
    };
    for (const auto& [headers, status] : cases) {
        // A refused request is answered with its head; a sender of more than the socket takes
        // may not read that answer.
        const auto res =
            m_client->Post(path, headers, status == 200 ? bytes : bytes.substr(0, 1000), "application/octet-stream");
        ASSERT_TRUE(res);
        EXPECT_EQ(status, res->status) << res->body;
        EXPECT_EQ(status == 200 ? 1u : 0u, FilesIn(m_upload->Folder()).size());
    }
}

// A bound of 4096 bytes, so that one byte more or less can be tried with small strings.
class SmallUploadTest : public MediaUploadTest {
protected:
    SmallUploadTest() : MediaUploadTest(4096) {}
};

TEST_F(SmallUploadTest, AnUploadOverItsBoundIsRefusedAndLeavesNothing)
{
    const auto declared = Upload("?name=big.mov", std::string(4097, 'x'));
    ASSERT_TRUE(declared);
    EXPECT_EQ(413, declared->status);
    EXPECT_FALSE(fs::exists(m_upload->Folder())) << "refused with the head, before a file was made";

    // A chunked body has no length to hold to the bound; an upload must give one.
    const std::string chunk(5000, 'x');
    const std::string chunked = "POST " + std::string(DeskMediaUpload::kPath) +
                                "?name=big.mov HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_server->Port()) +
                                "\r\nX-TG-Token: " + m_server->Token() +
                                "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n1388\r\n" + chunk +
                                "\r\n0\r\n\r\n";
    EXPECT_EQ(411, rawhttp::StatusOf(rawhttp::Exchange(m_server->Port(), chunked)));
    EXPECT_TRUE(FilesIn(m_upload->Folder()).empty());

    // At the bound it is read, and refused only as no media.
    const auto atBound = Upload("?name=small.mov", std::string(4096, 'x'));
    ASSERT_TRUE(atBound);
    EXPECT_EQ(422, atBound->status);
    EXPECT_TRUE(m_library.ListClips().empty());
}

// The upload's bound is its own: the rest of the API keeps the server's.
TEST_F(MediaUploadTest, OtherRoutesKeepTheServersBound)
{
    const auto res = m_client->Post("/api/event", {{"X-TG-Token", m_server->Token()}}, std::string((1 << 20) + 10, ' '),
                                    "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(413, res->status);
}

}  // namespace

// Uploads and events that send their bodies a byte a second, with the token, hold nothing the
// page's own requests need: the page is answered all the while, and each crawler is cut off
// once it falls behind its route's pace. The bound on each answer is generous; a stalled
// server answers never.
TEST_F(MediaUploadTest, BodiesThatCrawlStallNobodyAndAreCutOff)
{
    const std::string host = "Host: 127.0.0.1:" + std::to_string(m_server->Port()) + "\r\n";
    const std::string token = "X-TG-Token: " + m_server->Token() + "\r\n";
    // More uploads than the threads kept for them, so some wait their turn.
    std::vector<int> crawlers;
    for (int i = 0; i < 24; ++i) {
        crawlers.push_back(rawhttp::Connect(m_server->Port()));
        rawhttp::SendAll(crawlers.back(), Head(100000, "crawl" + std::to_string(i) + ".mov"));
    }
    for (int i = 0; i < 16; ++i) {
        crawlers.push_back(rawhttp::Connect(m_server->Port()));
        rawhttp::SendAll(crawlers.back(), "POST /api/event HTTP/1.1\r\n" + host + token +
                                              "Content-Length: 1000\r\nConnection: close\r\n\r\n{");
    }
    std::vector<bool> closed(crawlers.size(), false);
    std::atomic<bool> crawling = true;
    std::thread crawl([&] {
        while (crawling) {
            for (std::size_t i = 0; i < crawlers.size(); ++i)
                if (!closed[i] && send(crawlers[i], " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN)
                    closed[i] = true;
            for (int i = 0; i < 10 && crawling; ++i)
                std::this_thread::sleep_for(100ms);
        }
    });

    httplib::Client page("127.0.0.1", m_server->Port());
    page.set_keep_alive(true);
    page.set_read_timeout(5s);
    const httplib::Headers headers{{"X-TG-Token", m_server->Token()}};
    int rounds = 0;
    for (const auto until = std::chrono::steady_clock::now() + 12s; std::chrono::steady_clock::now() < until;
         ++rounds) {
        const auto state = page.Get("/api/state", headers);
        EXPECT_TRUE(state && state->status == 200) << "round " << rounds;
        const auto clips = page.Get("/api/clips", headers);
        EXPECT_TRUE(clips && clips->status == 200) << "round " << rounds;
        const auto event = page.Post("/api/event", headers, R"({"type":"answer"})", "application/json");
        EXPECT_TRUE(event && event->status == 200) << "round " << rounds;
        if (HasFailure())
            break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GT(rounds, 10);

    // Every crawler is closed by the server, none having sent a tenth of its body.
    for (int fd : crawlers) {
        EXPECT_TRUE(rawhttp::ClosedWithin(fd, 40s));
        close(fd);
    }
    crawling = false;
    crawl.join();
    EXPECT_TRUE(m_library.ListClips().empty());
    EXPECT_TRUE(FilesIn(m_upload->Folder()).empty());
}
