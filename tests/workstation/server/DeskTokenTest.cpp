/*
 * Checks the desk's token from making to comparing: its fixed form of 32 hex digits, that repeated
 * calls do not repeat a value, and that a comparison takes in the whole text.
 */
#include "workstation/server/DeskToken.h"

#include <gtest/gtest.h>

#include <set>

using workstation::server::MakeDeskToken;
using workstation::server::TokensEqual;

TEST(DeskToken, IsThirtyTwoLowerCaseHexDigits)
{
    const std::string token = workstation::server::MakeDeskToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
}

TEST(DeskToken, EveryTokenIsNew)
{
    // A set drops duplicates, so one repeated token would leave fewer than 200.
    std::set<std::string> tokens;
    for (int i = 0; i < 200; ++i)
        tokens.insert(workstation::server::MakeDeskToken());
    EXPECT_EQ(tokens.size(), 200u);
}

TEST(DeskToken, ComparesWholeTokens)
{
    const std::string token = "0123456789abcdef0123456789abcdef";
    struct Case {
        std::string given;
        bool equal;
    };
    // The near misses differ in the first digit, in the case of the last, or by one character of
    // length; the 32 NULs have the right length and nothing else.
    const Case cases[] = {
        {token, true},
        {"0123456789abcdef0123456789abcdeF", false},
        {"1123456789abcdef0123456789abcdef", false},
        {token.substr(0, 31), false},
        {token + "0", false},
        {"", false},
        {std::string(32, '\0'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workstation::server::TokensEqual(token, c.given), c.equal) << c.given;
    EXPECT_FALSE(workstation::server::TokensEqual("", "")) << "an empty secret matches nothing";
}
