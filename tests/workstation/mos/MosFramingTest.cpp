/*
 * Checks how a byte stream of big-endian UTF-16 is cut into whole mos messages. Text is turned
 * into bytes, fed to a MosFrameReader in chosen pieces, and the messages that come out are
 * compared. The reader keeps an unfinished message between calls, so each test uses its own
 * reader, and repeated feeds to it continue one stream.
 */
#include <gtest/gtest.h>

#include "platform/CString.h"
#include "workstation/mos/MosFraming.h"

using workstation::mos::MosFrameReader;
using workstation::mos::Utf16BeBytes;

namespace {

std::string Bytes(const char16_t* text)
{
    return Utf16BeBytes(text);
}

// The cuts are byte offsets in rising order, and the end of the bytes is added as the last one.
// The status left in last is that of the final feed.
std::vector<std::u16string> FeedInPieces(MosFrameReader& reader, const std::string& bytes,
                                         std::vector<std::size_t> cuts, MosFrameReader::Status* last = nullptr)
{
    std::vector<std::u16string> messages;
    std::size_t from = 0;
    cuts.push_back(bytes.size());
    for (const std::size_t cut : cuts) {
        const auto status = reader.Feed(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + from, cut - from),
            messages);
        if (last)
            *last = status;
        from = cut;
    }
    return messages;
}

}  // namespace

TEST(MosFraming, AMessageSplitAnywhereComesOutWhole)
{
    const std::u16string message = u"<mos><mosID>设备</mosID><heartbeat/></mos>";
    const std::string bytes = Bytes(message.c_str());
    // Every cut, odd ones inside a code unit included, and a byte at a time.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        // A fresh reader for each cut, so nothing left from the previous round can help or spoil
        // this one.
        MosFrameReader reader(1000);
        const auto messages = FeedInPieces(reader, bytes, {cut});
        ASSERT_EQ(1u, messages.size()) << "cut at byte " << cut;
        EXPECT_EQ(message, messages[0]);
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < bytes.size(); ++i)
        everyByte.push_back(i);
    MosFrameReader reader(1000);
    EXPECT_EQ(std::vector<std::u16string>{message}, FeedInPieces(reader, bytes, everyByte));
}

TEST(MosFraming, SeveralMessagesInOneReadEachComeOut)
{
    MosFrameReader reader(1000);
    const auto messages = FeedInPieces(reader, Bytes(u"<mos><a/></mos>\r\n  <mos><b/></mos><mos><c"), {});
    EXPECT_EQ((std::vector<std::u16string>{u"<mos><a/></mos>", u"<mos><b/></mos>"}), messages);
    // The same reader still holds "<mos><c", which this feed completes.
    EXPECT_EQ(std::vector<std::u16string>{u"<mos><c/></mos>"}, FeedInPieces(reader, Bytes(u"/></mos>"), {}));
}

TEST(MosFraming, AMessageLongerThanTheBoundIsRefusedAndNothingGrows)
{
    MosFrameReader reader(64);
    MosFrameReader::Status status = MosFrameReader::Status::ok;
    const std::string longer = Bytes((u"<mos>" + std::u16string(200, u'x') + u"</mos>").c_str());
    // 101 is odd, so the bound is passed while a character is split between two feeds.
    FeedInPieces(reader, longer, {10, 101}, &status);
    EXPECT_EQ(MosFrameReader::Status::tooLong, status);
    // What is held stays near the bound of 64, although 211 characters were fed.
    EXPECT_LE(reader.Pending(), 65u);
    // One exactly at the bound passes.
    MosFrameReader exact(64);
    // The two tags take 5 + 6 = 11 characters, which leaves 53 for the text.
    const std::u16string fits = u"<mos>" + std::u16string(64 - 11, u'x') + u"</mos>";
    ASSERT_EQ(64u, fits.size());
    status = MosFrameReader::Status::ok;
    EXPECT_EQ(1u, FeedInPieces(exact, Bytes(fits.c_str()), {}, &status).size());
    EXPECT_EQ(MosFrameReader::Status::ok, status);
}

TEST(MosFraming, TextGoesOutBigEndian)
{
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    EXPECT_EQ(std::string("\x00<\x4E\x2D", 4), Utf16BeBytes(u"<中"));
}
