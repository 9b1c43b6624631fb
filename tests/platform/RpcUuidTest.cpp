/*
 * Checks the conversion between a GUID and its 36-character text in both directions. UuidToStringW
 * hands the caller an allocated string that RpcStringFreeW releases, and UuidFromStringW fills a
 * GUID that the caller owns. Both take a null input as the nil GUID but refuse a null output
 * pointer.
 */
#include <gtest/gtest.h>

#include "platform/CString.h"
#include "platform/RpcUuid.h"

namespace {
const GUID kGuid = {0xabcdef01, 0x2345, 0x6789, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}};
}

TEST(RpcUuid, ToStringIsLowerCaseAndAllocated)
{
    RPC_WSTR psz = nullptr;
    ASSERT_EQ(RPC_S_OK, UuidToStringW(&kGuid, &psz));
    ASSERT_NE(nullptr, psz);
    EXPECT_EQ(CString(u"abcdef01-2345-6789-abcd-ef0123456789"), CString(psz));
    EXPECT_EQ(RPC_S_OK, RpcStringFreeW(&psz));
    EXPECT_EQ(nullptr, psz);
    // Freeing resets the pointer to null, and freeing null succeeds, so a repeated release does no
    // harm.
    EXPECT_EQ(RPC_S_OK, RpcStringFreeW(&psz));
    EXPECT_EQ(RPC_S_INVALID_ARG, UuidToStringW(&kGuid, nullptr));
    ASSERT_EQ(RPC_S_OK, UuidToStringW(nullptr, &psz));
    EXPECT_EQ(CString(u"00000000-0000-0000-0000-000000000000"), CString(psz));
    RpcStringFreeW(&psz);
}

TEST(RpcUuid, FromStringTakesExactlyTheRpcForm)
{
    struct Case {
        const char16_t* psz;
        RPC_STATUS status;
    };
    // The fourth refused row still has 36 characters but a dash one place early, so checking the
    // length alone would not do.
    const Case cases[] = {
        {u"abcdef01-2345-6789-abcd-ef0123456789", RPC_S_OK},
        {u"ABCDEF01-2345-6789-ABCD-EF0123456789", RPC_S_OK},
        {u"{abcdef01-2345-6789-abcd-ef0123456789}", RPC_S_INVALID_STRING_UUID},
        {u"abcdef01-2345-6789-abcd-ef012345678", RPC_S_INVALID_STRING_UUID},
        {u"abcdef01-2345-6789-abcd-ef01234567890", RPC_S_INVALID_STRING_UUID},
        {u"abcdef0-12345-6789-abcd-ef0123456789", RPC_S_INVALID_STRING_UUID},
        {u"abcdef01 2345-6789-abcd-ef0123456789", RPC_S_INVALID_STRING_UUID},
        {u"abcdef01-2345-6789-abcd-ef012345678g", RPC_S_INVALID_STRING_UUID},
        {u"", RPC_S_INVALID_STRING_UUID},
    };
    for (const auto& c : cases) {
        // Starting from a value unlike kGuid shows that a refused text leaves the output as it
        // was.
        GUID guid = {1, 2, 3, {4}};
        const GUID before = guid;
        EXPECT_EQ(c.status, UuidFromStringW(c.psz, &guid)) << CString(c.psz).ToUtf8();
        EXPECT_EQ(c.status == RPC_S_OK ? kGuid : before, guid) << CString(c.psz).ToUtf8();
    }
    GUID guid = kGuid;
    EXPECT_EQ(RPC_S_OK, UuidFromStringW(nullptr, &guid));
    EXPECT_EQ(GUID_NULL, guid);
    EXPECT_EQ(RPC_S_INVALID_ARG, UuidFromStringW(u"abcdef01-2345-6789-abcd-ef0123456789", nullptr));
}
