// Protocol words compared without case: only A-Z and a-z fold, whatever the locale says.

#include "workstation/text/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using workstation::text::EqualsIgnoringAsciiCase;

TEST(AsciiCaseTest, OnlyTheAsciiLettersFold)
{
    const struct {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {"localhost", "LOCALHOST", true},
        {"LocalHost", "lOCALhOST", true},
        {"Keep-Alive", "keep-alive", true},
        {"localhost", "localhost.", false},
        {"a", "", false},
        {"@[\\]^_", "`{|}~\x7F", false},  // one bit from the letters, not letters
        {"\xC0", "\xE0", false},          // À and à in Latin-1
        {"\xC3\x80", "\xC3\xA0", false},  // À and à in UTF-8
        {"k", "\xE2\x84\xAA", false},     // the Kelvin sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

}  // namespace
