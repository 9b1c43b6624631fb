// The desk's search and stored-documents routes behind the server's guard on 127.0.0.1, on a
// real library of each store: a file, and a database of the test program's PostgreSQL server.
#include "workstation/RecordingDeskBackend.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/search/OpenSearchIndex.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/SqliteSearchIndexer.h"
#include "workstation/server/DeskSearchRoutes.h"
#include "workstation/server/DeskServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using nlohmann::json;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::search;
using namespace workstation::server;

namespace {

class DeskSearchRoutesTest : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        if (IsSkipped())
            return;
        LibraryOptions options;
        options.writeObserver = OnPostgres() ? MakePgSearchIndexer() : MakeSqliteSearchIndexer();
        m_library = Open(DemoLibraryClips, options);
        DeskServerOptions server;
        server.search = std::make_shared<DeskSearchRoutes>(*m_library, OpenSearchIndex(*m_library));
        m_server = std::make_unique<DeskServer>(m_backend, server);
        m_server->Start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
    }

    // Sends the token unless told otherwise, so that a test can show the same path being refused
    // without it.
    httplib::Result Get(const std::string& path, bool withToken = true)
    {
        httplib::Headers headers;
        if (withToken)
            headers.emplace("X-TG-Token", m_server->Token());
        return m_client->Get(path, headers);
    }

    // Members are destroyed in reverse order: the client first, then the server, then the backend
    // and last the library. Moving the library below the server would take it away while the
    // server still exists.
    std::unique_ptr<LibraryStore> m_library;
    workstation::test::RecordingDeskBackend m_backend;
    std::unique_ptr<DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

TG_ON_EVERY_STORE(DeskSearchRoutesTest);

}  // namespace

TEST_P(DeskSearchRoutesTest, SearchAnswersTheHitsOfTheTypedText)
{
    // The query is the UTF-8 text in percent-encoding, three bytes for each character.
    const auto found = Get("/api/search?q=%E5%86%B2%E9%94%8B%E8%88%9F");  // 冲锋舟;
    ASSERT_TRUE(found);
    ASSERT_EQ(200, found->status) << found->body;
    const json hits = json::parse(found->body)["hits"];
    ASSERT_EQ(1u, hits.size());
    // The hit has to name the clip, the entry within it and the in point, not just the clip.
    EXPECT_EQ(m_library->ListClips().front().guid, hits[0]["clip"]);
    EXPECT_EQ(3, hits[0]["entry"]);
    EXPECT_EQ(1500, hits[0]["in"]);

    // These decode to a lone quote, a quoted OR, an open NEAR, a star and nothing. Full-text
    // engines give such signs a meaning, so the route must treat them as plain text: the answer is
    // 200 with an empty list, not a query error.
    for (const char* typed : {"%22", "%22%20OR%20%22", "NEAR(", "%2A", ""}) {
        const auto none = Get(std::string("/api/search?q=") + typed);
        ASSERT_TRUE(none);
        EXPECT_EQ(200, none->status) << typed << " " << none->body;
        EXPECT_EQ(json::array(), json::parse(none->body)["hits"]) << typed;
    }
}

TEST_P(DeskSearchRoutesTest, DocumentsAnswerTheStoredLogAndStory)
{
    // The guid is read from the library rather than written out, so the test does not depend on a
    // fixed value.
    const std::string guid = m_library->ListClips().front().guid;
    const auto stored = Get("/api/documents?clip=" + guid);
    ASSERT_TRUE(stored);
    ASSERT_EQ(200, stored->status);
    const json documents = json::parse(stored->body);
    EXPECT_EQ(4u, documents["log"].size());
    EXPECT_EQ("城市防汛演练在滨江公园举行", documents["tongGao"]["strTongGaoTitle"]);

    // A well-formed guid that no demo clip has, so the 404 is about the missing clip and not about
    // the form of the id.
    const auto unknown = Get("/api/documents?clip=6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(404, unknown->status);
}

TEST_P(DeskSearchRoutesTest, BothNeedTheToken)
{
    // Neither x is meant to find anything: the 401 shows that the token is checked before the
    // route looks at its arguments.
    for (const char* path : {"/api/search?q=x", "/api/documents?clip=x"}) {
        const auto refused = Get(path, false);
        ASSERT_TRUE(refused);
        EXPECT_EQ(401, refused->status) << path;
    }
}
