// The page's credentials on a real server: the token traded for a session, requests signed with
// its key (each once, within a minute, for this server's host), sessions of the last run
// renewed and nothing else of it taken, and the answers that keep the desk's origin its own.

#include "workstation/server/DeskServer.h"
#include "workstation/server/DeskServerProof.h"
#include "workstation/server/DeskSessionKeys.h"

#include "workstation/DeskSigning.h"
#include "workstation/RecordingDeskBackend.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using nlohmann::json;
using namespace workstation;
using namespace workstation::server;
using workstation::test::AuthField;
using workstation::test::PageSession;
using workstation::test::Signed;

namespace {

// Raw bytes of lower-case hex.
std::string FromHex(const std::string& hex)
{
    // Each pair of digits becomes one byte, so "0aff" gives 0x0A and 0xFF. A string that does not
    // start with hex at some pair makes std::stoi throw, which fails the test that called.
    std::string bytes;
    // Written as i + 1 < size, not i < size - 1, so an empty string ends the loop at once instead
    // of wrapping round below zero; the last digit of an odd count is left out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Each test gets its own fixture and so its own backend; the servers a test starts one after
// another all stand on that same backend and differ in their options, above all in the key of the
// run before.
class DeskSessionTest : public testing::Test {
protected:
    // A server already started, held by pointer so that a test can end its run with reset() and
    // free the port before the next run begins. Every option but previousKey keeps its default;
    // the port is then read back from Port().
    std::unique_ptr<DeskServer> Start(const std::string& previousKey = {})
    {
        DeskServerOptions options;
        options.previousKey = previousKey;
        auto server = std::make_unique<DeskServer>(m_backend, options);
        server->Start();
        return server;
    }

    // The session the token is traded for, as the page gets it.
    static PageSession Trade(httplib::Client& client, const httplib::Headers& credential)
    {
        // The credential is either the token's header or a signed renewal; both go to the same
        // address with an empty body.
        const auto res = client.Post("/api/session", credential, "", "application/json");
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and an
        // empty session handed back. A caller that goes on to index into the key has to check its
        // size first.
        EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no answer");
        if (!res || res->status != 200)
            return {};
        // The key travels as hex while signing needs the raw bytes: 64 digits in the answer become
        // a key of 32.
        const json answer = json::parse(res->body);
        return {answer["session"], FromHex(answer["key"])};
    }

    // As a member of the fixture it outlives every server made inside a test body.
    workstation::test::RecordingDeskBackend m_backend;
};

}  // namespace

// One good request comes first, then a table in which each row spoils one part of the credential
// while the request sent stays GET /api/state.
TEST_F(DeskSessionTest, ASignedRequestIsTakenOnceWithinAMinuteForThisHost)
{
    const auto server = Start();
    const int port = server->Port();
    httplib::Client client("127.0.0.1", port);
    const PageSession session = Trade(client, {{"X-TG-Token", server->Token()}});
    // Stops the test when the trade failed: the changes to otherKey and otherId below need a key
    // and an id that are not empty.
    ASSERT_EQ(session.key.size(), 32u);

    // The host is signed with its port, in the form the client sends it in the Host header.
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Built once and sent twice, so the second request repeats the nonce as well as the signature.
    // The other requests here call AuthField or Signed again.
    const httplib::Headers once = {{"X-TG-Auth", AuthField(session, "GET", host, "/api/state")}};
    EXPECT_EQ(client.Get("/api/state", once)->status, 200);
    EXPECT_EQ(client.Get("/api/state", once)->status, 401) << "the same nonce again";
    // The query belongs to the signed target: the same "/api/state?page=a" is signed and asked
    // for.
    EXPECT_EQ(client.Get("/api/state?page=a", Signed(session, "GET", port, "/api/state?page=a"))->status, 200);

    // One moment for all the rows that shift the time: 120000 ms is two minutes, well outside the
    // one minute allowed, both behind and ahead.
    const std::int64_t now = workstation::test::NowMilliseconds();
    PageSession otherKey = session;
    // Flipping the lowest bit of one byte keeps the length at 32, so the row fails by its
    // signature and not by a malformed key.
    otherKey.key[0] = static_cast<char>(otherKey.key[0] ^ 1);
    PageSession otherId = session;
    // The new last digit differs from the old one whatever it was: '0' becomes '1', anything else
    // becomes '0'. The id keeps its length and still looks like one.
    otherId.id.back() = otherId.id.back() == '0' ? '1' : '0';
    // The first rows sign something other than what is sent, the middle ones use a wrong key,
    // session or time, and the last ones break the form of the field itself.
    const struct {
        const char* what;
        std::string auth;
    } refused[] = {
        {"another target", AuthField(session, "GET", host, "/api/clips")},
        {"another method", AuthField(session, "POST", host, "/api/state")},
        {"another host", AuthField(session, "GET", "127.0.0.1:" + std::to_string(port + 1), "/api/state")},
        {"another key", AuthField(otherKey, "GET", host, "/api/state")},
        {"another session", AuthField(otherId, "GET", host, "/api/state")},
        {"a run that is not this one",
         AuthField(workstation::test::SessionUnder(DeskSessionKeys::MakeKey()), "GET", host, "/api/state")},
        {"two minutes old", AuthField(session, "GET", host, "/api/state", now - 120000)},
        {"two minutes ahead", AuthField(session, "GET", host, "/api/state", now + 120000)},
        {"a short nonce", AuthField(session, "GET", host, "/api/state", now, "abcd")},
        {"a nonce in capitals", AuthField(session, "GET", host, "/api/state", now, std::string(32, 'A'))},
        {"no signature", session.id + "." + std::to_string(now) + "." + std::string(32, 'a') + "."},
        {"a part too many", AuthField(session, "GET", host, "/api/state") + ".00"},
        {"empty", ""},
    };
    // Every refusal is the same 401, whether the field is malformed, stale or signed wrongly; the
    // row's name tells which one got through.
    for (const auto& c : refused)
        EXPECT_EQ(client.Get("/api/state", {{"X-TG-Auth", c.auth}})->status, 401) << c.what;
    // Two fields are no field.
    httplib::Headers twice = {{"X-TG-Auth", AuthField(session, "GET", host, "/api/state")},
                              {"X-TG-Auth", AuthField(session, "GET", host, "/api/state")}};
    // httplib::Headers is a multimap, so both fields are kept and sent. Each is signed for this
    // very request, which leaves their number as the reason for the 401.
    EXPECT_EQ(client.Get("/api/state", twice)->status, 401);
}

// Three runs on one backend, each given the key of the run before it. The order matters: the
// refusals come before the renewal, and the renewal before the proofs that ask about a session
// already renewed.
TEST_F(DeskSessionTest, TheNextRunRenewsTheLastRunsSessionsAndTakesNothingElseOfIt)
{
    auto first = Start();
    // Key and token are copied now because the server that holds them is gone before they are
    // compared and tried again.
    const std::string firstKey = first->Key();
    const std::string firstToken = first->Token();
    PageSession session;
    {
        // The client has a block of its own, so it is gone before its server is destroyed.
        httplib::Client client("127.0.0.1", first->Port());
        session = Trade(client, {{"X-TG-Token", first->Token()}});
    }
    const int port = first->Port();
    // Signed in the first run but not sent to it, so its nonce is unused and the later 401 is no
    // answer to a repeat.
    const std::string stateAuth = AuthField(session, "GET", "127.0.0.1:" + std::to_string(port), "/api/state");
    const httplib::Headers renewal = Signed(session, "POST", port, "/api/session");
    // The first server must be gone before the second asks for the same port.
    first.reset();

    DeskServerOptions options;
    // The port is part of the signed host. On another port the fields made above would be refused
    // for their host, and the test would say nothing about sessions.
    options.port = port;
    options.previousKey = firstKey;
    DeskServer second(m_backend, options);
    second.Start();
    EXPECT_NE(second.Key(), firstKey);
    EXPECT_NE(second.Token(), firstToken);
    httplib::Client client("127.0.0.1", port);
    EXPECT_EQ(client.Get("/api/state", {{"X-TG-Token", firstToken}})->status, 401);
    EXPECT_EQ(client.Get("/api/state", {{"X-TG-Auth", stateAuth}})->status, 401);
    // Signed afresh, so neither age nor a used nonce explains the refusal; what remains is that
    // the session belongs to the last run.
    EXPECT_EQ(client.Get("/api/state", Signed(session, "GET", port, "/api/state"))->status, 401)
        << "a session of the last run is good for its renewal only";
    EXPECT_EQ(client.Post("/api/event", Signed(session, "POST", port, "/api/event"), "{}", "application/json")->status,
              401);

    // The field signed before the restart serves as the credential, and the answer is a new
    // session under the second run's key.
    const PageSession renewed = Trade(client, renewal);
    // Two different rules are tried here: the first request repeats a used nonce, while the second
    // has a fresh signature and fails because the session itself was already renewed.
    EXPECT_EQ(client.Post("/api/session", renewal, "", "application/json")->status, 401) << "a renewal is taken once";
    EXPECT_EQ(
        client.Post("/api/session", Signed(session, "POST", port, "/api/session"), "", "application/json")->status, 401)
        << "a session of the last run is renewed once";
    EXPECT_EQ(client.Get("/api/state", Signed(renewed, "GET", port, "/api/state"))->status, 200);

    // The proofs: the renewed session's key for this run, the last run's key with "renew".
    const std::string nonce(64, 'c');
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // The request carries no credential, only the nonce and the session id in its query. The body
    // is parsed whatever the status, so a 401 has to be JSON too.
    const auto proofOf = [&client, &nonce](const std::string& id) {
        const auto res = client.Get("/api/proof?nonce=" + nonce + "&session=" + id);
        return std::make_pair(res->status, json::parse(res->body));
    };
    // The whole JSON object is compared, so a field beyond "proof" and "renew" would fail as well.
    EXPECT_EQ(proofOf(renewed.id),
              std::make_pair(200, json{{"proof", DeskTokenProof(renewed.key, nonce, host)}, {"renew", false}}));
    const PageSession waiting = workstation::test::SessionUnder(firstKey);  // another page of the last run
    // This session was made from the first run's key in the test and no server handed it out; the
    // second run still has to find its key from the id and previousKey.
    EXPECT_EQ(proofOf(waiting.id),
              std::make_pair(200, json{{"proof", DeskTokenProof(waiting.key, nonce, host)}, {"renew", true}}));
    // The first id was good until its renewal above; the second belongs to a key that no server
    // here has had.
    for (const std::string& id : {session.id, workstation::test::SessionUnder(DeskSessionKeys::MakeKey()).id}) {
        const auto unknown = proofOf(id);
        EXPECT_EQ(unknown.first, 401) << "renewed or of another run";
        EXPECT_EQ(unknown.second["session"], "unknown");
        EXPECT_EQ(unknown.second.count("proof"), 0u);
    }

    // Two runs on, the first run's sessions are nobody's.
    DeskServer third(m_backend, DeskServerOptions{.previousKey = second.Key()});
    third.Start();
    httplib::Client thirdClient("127.0.0.1", third.Port());
    // It was not renewed and is signed below for the third server's own port, so the only thing
    // against it is its age in runs: the third server was given the second's key, not the first's.
    const auto stale = workstation::test::SessionUnder(firstKey);
    EXPECT_EQ(
        thirdClient.Post("/api/session", Signed(stale, "POST", third.Port(), "/api/session"), "", "application/json")
            ->status,
        401);
}

TEST_F(DeskSessionTest, TheDeskIsNeitherFramedNorTakenOverByAServiceWorker)
{
    const auto server = Start();
    httplib::Client client("127.0.0.1", server->Port());
    const httplib::Headers token = {{"X-TG-Token", server->Token()}};
    // The page, an API answer, a proof and a path that does not exist: the headers are expected on
    // each, and the status is left unchecked on purpose of covering errors too.
    for (const std::string& path : {std::string("/"), std::string("/api/state"),
                                    "/api/proof?nonce=" + std::string(32, 'a'), std::string("/nothing")}) {
        const auto res = client.Get(path, token);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"), "frame-ancestors 'none'; worker-src 'none'")
            << path;
        EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
    }
    for (const char* path : {"/desk.js", "/", "/api/state"}) {
        // The token stays in the headers, so the 403 comes from the Service-Worker field and not
        // from a missing credential. Browsers send that field with the value "script" when they
        // fetch a worker's script.
        httplib::Headers asWorker = token;
        asWorker.emplace("Service-Worker", "script");
        const auto res = client.Get(path, asWorker);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 403) << path;
    }
}
