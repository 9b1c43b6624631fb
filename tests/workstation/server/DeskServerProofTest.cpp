// The server proves it holds the token by answering a nonce, and asks for no token to do so.

#include "workstation/server/DeskServer.h"
#include "workstation/server/DeskServerProof.h"

#include "workstation/RecordingDeskBackend.h"

#include <httplib.h>

#include <gtest/gtest.h>

using nlohmann::json;
using workstation::server::DeskServer;
using workstation::server::DeskServerOptions;
using workstation::server::DeskTokenProof;

TEST(DeskServerProof, IsHmacSha256OfTheNonceAndTheHostUnderTheToken)
{
    using workstation::server::DeskTokenProof;
    const std::string token = "0123456789abcdef0123456789abcdef", nonce = "00112233445566778899aabbccddeeff";
    EXPECT_EQ(DeskTokenProof(token, nonce, "127.0.0.1:40123"),
              "91e12063d50ee91c475d19ffe4c6a0f6acc8c6c78d5cc6e757dd9e226077685e");
    EXPECT_NE(DeskTokenProof("0123456789abcdef0123456789abcdee", nonce, "127.0.0.1:40123"),
              DeskTokenProof(token, nonce, "127.0.0.1:40123"));
    // A program relaying to tgedit on another port is given the proof for that port.
    EXPECT_NE(DeskTokenProof(token, nonce, "127.0.0.1:40124"), DeskTokenProof(token, nonce, "127.0.0.1:40123"));
}

TEST(DeskServerProof, TheServerAnswersAFreshNonceWithoutTheTokenAndNothingElse)
{
    workstation::test::RecordingDeskBackend backend;
    workstation::server::DeskServer server(backend, DeskServerOptions{});
    server.Start();
    httplib::Client client("127.0.0.1", server.Port());
    const std::string nonce(64, 'a');

    auto res = client.Get("/api/proof?nonce=" + nonce);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body),
              (json{{"proof", workstation::server::DeskTokenProof(server.Token(), nonce,
                                                                  "127.0.0.1:" + std::to_string(server.Port()))}}));

    struct Case {
        std::string query;
        int status;
    };
    const Case refused[] = {
        {"", 400},
        {"?nonce=", 400},
        {"?nonce=" + std::string(31, 'a'), 400},
        {"?nonce=" + std::string(129, 'a'), 400},
        {"?nonce=" + std::string(32, 'A'), 400},
        {"?nonce=" + std::string(31, 'a') + "g", 400},
        {"?nonce=" + nonce + "&nonce=" + std::string(64, 'b'), 400},
    };
    for (const Case& c : refused) {
        auto answer = client.Get("/api/proof" + c.query);
        ASSERT_TRUE(answer) << c.query;
        EXPECT_EQ(answer->status, c.status) << c.query;
        EXPECT_EQ(answer->body.find("proof\""), std::string::npos) << c.query;
    }
    // Only the page's own origin may ask, as for every other request.
    auto foreign = client.Get("/api/proof?nonce=" + nonce, {{"Origin", "http://evil.example"}});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    // The rest of the API still needs the token.
    auto state = client.Get("/api/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 401);
}
