// tgedit search and reindex, run as a user runs them, on a demo library of its own: a file, and a
// database of the test program's PostgreSQL server.
#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

// Runs tgedit as a child process on a library made for each test, and checks the exit status and
// printed text of search and reindex. Each test body runs twice, once on a database file in a
// temporary folder and once on a PostgreSQL database. SetUp picks the store and fills it through
// tgedit itself; the tests then go through Tgedit, which adds the library to the arguments and
// hands back a Ran. The expected hits rest on that demo content.
struct Ran {
    int status = 0;
    std::string output;
};

enum class Store { file, postgresql };

class TgEditSearchTest : public testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        if (GetParam() == Store::postgresql) {
            TG_REQUIRE_POSTGRES();
            m_library = PgTestServer::Shared().NewDatabase();
        } else {
            m_library = (m_folder / "library.db").string();
        }
        // A fatal failure here keeps the test body from running, so no search is judged on a
        // library that was never filled.
        ASSERT_EQ(0, Tgedit({"clips", "--create"}).status);
    }

    Ran Tgedit(std::vector<std::string> args)
    {
        args.push_back("--library");
        args.push_back(m_library);
        test::TgeditChild child(args);
        // The wait comes before Output is read, so the text is that of a finished run.
        const int status = child.Wait();
        return {status, child.Output()};
    }

    TempFolder m_folder;
    std::string m_library;
};

INSTANTIATE_TEST_SUITE_P(Stores, TgEditSearchTest, testing::Values(Store::file, Store::postgresql),
                         [](const testing::TestParamInfo<Store>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each must be unique within the suite.
                             return info.param == Store::postgresql ? "PostgreSQL" : "File";
                         });

}  // namespace

TEST_P(TgEditSearchTest, PrintsEachHitWithItsClipEntryTimecodesAndMarkedText)
{
    const Ran found = Tgedit({"search", "航拍"});
    EXPECT_EQ(0, found.status) << found.output;
    EXPECT_NE(std::string::npos, found.output.find("城市防汛演练")) << found.output;
    EXPECT_NE(std::string::npos, found.output.find("entry 3  00:01:00:00 - 00:01:30:00")) << found.output;
    EXPECT_NE(std::string::npos, found.output.find("场记: 冲锋舟转移被困群众\n    [航拍]镜头\n")) << found.output;

    // Two words with a space between them are marked apart, each in its own brackets within one
    // text.
    const Ran story = Tgedit({"search", "滨江 码头"});
    EXPECT_NE(std::string::npos, story.output.find("story\n  地点: [滨江]公园防汛[码头]\n")) << story.output;
}

TEST_P(TgEditSearchTest, JsonGivesTheHitsWithTheirMatchedParts)
{
    const Ran found = Tgedit({"search", "踏实", "--json"});
    // Fatal, because parse throws on output that is not JSON; the size is likewise asserted before
    // element 0 is taken.
    ASSERT_EQ(0, found.status) << found.output;
    const auto json = nlohmann::json::parse(found.output);
    ASSERT_EQ(1u, json["hits"].size());
    const auto& hit = json["hits"][0];
    EXPECT_EQ(4, hit["entry"]);
    // Positions are in frames: 3000 at 25 a second is 120 seconds, the 00:02:00:00 of inText.
    EXPECT_EQ(3000, hit["in"]);
    EXPECT_EQ("00:02:00:00", hit["inText"]);
    EXPECT_EQ("soundBite", hit["texts"][0]["field"]);
    EXPECT_EQ((nlohmann::json{{{"text", "居民：看了演练心里更"}, {"match", false}},
                              {{"text", "踏实"}, {"match", true}},
                              {{"text", "了。"}, {"match", false}}}),
              hit["texts"][0]["parts"]);
    EXPECT_FALSE(json["truncated"].get<bool>());
}

TEST_P(TgEditSearchTest, SignsAndOperatorsAreTextAndReindexRebuilds)
{
    // Each string would be syntax in a full-text or SQL query. Exit status 0 with exactly "no
    // hits" shows it was searched for as plain text.
    for (const char* typed : {"\"", "\" OR 1=1 --", "NEAR(", "*"}) {
        const Ran ran = Tgedit({"search", typed});
        EXPECT_EQ(0, ran.status) << typed << "\n" << ran.output;
        EXPECT_EQ("no hits\n", ran.output) << typed;
    }
    const Ran reindex = Tgedit({"reindex"});
    EXPECT_EQ(0, reindex.status) << reindex.output;
    EXPECT_NE(std::string::npos, reindex.output.find("indexed the logged text of")) << reindex.output;
    EXPECT_NE(std::string::npos, Tgedit({"search", "航拍"}).output.find("[航拍]"));

    // A missing search text is a usage error with status 2, unlike a search that finds nothing,
    // which ends with 0.
    EXPECT_EQ(2, Tgedit({"search"}).status);
}
