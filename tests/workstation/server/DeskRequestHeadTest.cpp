// A request head is judged whole, incomplete or refused from its bytes alone.

#include "workstation/server/DeskRequestHead.h"

#include <gtest/gtest.h>

#include <string>

using workstation::HeadScan;
using workstation::RequestHeadLimits;
using workstation::ScanRequestHead;

namespace {

// Builds count distinct header lines, X-0 upwards, without the empty line that ends a head. The
// caller adds that line, or leaves it out to get an unfinished head.
std::string Lines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "X-" + std::to_string(i) + ": v\r\n";
    return lines;
}

}  // namespace

TEST(DeskRequestHead, ScansHeadsAsWholeIncompleteOrRefused)
{
    // The rows are built from these default limits, so the byte cases follow maxBytes if it
    // changes, while the 100 and 101 line cases are written out and would need editing.
    const RequestHeadLimits limits;  // 16 KiB, 100 header lines
    using Kind = HeadScan::Kind;
    struct Case {
        const char* name;
        std::string text;
        Kind kind;
        int status;
    };
    // Ends after a header line but before the empty line, so it is an incomplete head that the
    // rows extend.
    const std::string get = "GET /api/state?x=1 HTTP/1.1\r\nHost: h\r\n";
    // In the row at the exact bound, 7 is the three bytes of "X: " plus the four closing line-end
    // bytes. With get at 38 bytes and a bound of 16384, the filler is 16339 bytes and the head is
    // 16384 in total; subtracting 6 makes it 16385. Heads over a limit are refused even when they
    // have not ended, so a sender cannot keep the scan waiting. Two equal lengths are refused too,
    // whatever the case of their names.
    const Case cases[] = {
        {"whole", get + "\r\n", Kind::Complete, 0},
        {"bare line feeds", "GET / HTTP/1.1\nHost: h\n\n", Kind::Complete, 0},
        {"body follows", get + "Content-Length: 2\r\n\r\n{}", Kind::Complete, 0},
        {"empty", "", Kind::Incomplete, 0},
        {"request line only", "GET / HTTP/1.1", Kind::Incomplete, 0},
        {"no empty line yet", get, Kind::Incomplete, 0},
        {"half a line ending", get + "\r", Kind::Incomplete, 0},
        {"100 header lines", "GET / HTTP/1.1\r\n" + Lines(100) + "\r\n", Kind::Complete, 0},
        {"101 header lines", "GET / HTTP/1.1\r\n" + Lines(101) + "\r\n", Kind::Refused, 431},
        {"101 lines not yet ended", "GET / HTTP/1.1\r\n" + Lines(101), Kind::Refused, 431},
        {"head of the bound exactly",
         get + "X: " + std::string(limits.maxBytes - get.size() - 7, 'a') + "\r\n\r\n",
         Kind::Complete, 0},
        {"one byte over the bound",
         get + "X: " + std::string(limits.maxBytes - get.size() - 6, 'a') + "\r\n\r\n",
         Kind::Refused, 431},
        {"unended at the bound", get + "X: " + std::string(limits.maxBytes, 'a'), Kind::Refused,
         431},
        {"two lengths", get + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n", Kind::Refused, 400},
        {"request line of two parts", "GET /\r\n\r\n", Kind::Refused, 400},
        {"request line without a target", "GET  HTTP/1.1\r\n\r\n", Kind::Refused, 400},
        {"header line without a colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", Kind::Refused, 400},
        {"header line without a name", "GET / HTTP/1.1\r\n: h\r\n\r\n", Kind::Refused, 400},
    };
    for (const Case& c : cases) {
        const HeadScan scan = ScanRequestHead(c.text, limits);
        EXPECT_EQ(scan.kind, c.kind) << c.name;
        // The status belongs to a refusal, so it is not compared for the other two kinds.
        if (c.kind == Kind::Refused) {
            EXPECT_EQ(scan.refusal.status, c.status) << c.name;
        }
    }
}

TEST(DeskRequestHead, NamesTheFactsOfAWholeHead)
{
    // The odd spacing around the host value and the lower-case token name are deliberate: the
    // checks below expect a trimmed value and a lookup that ignores case.
    const std::string post =
        "POST /api/event?x=1 HTTP/1.1\r\nHost:  127.0.0.1:5 \r\nx-tg-token: t\r\n"
        "Content-Length: 2\r\n\r\n{}";
    const HeadScan scan = ScanRequestHead(post, {});
    ASSERT_EQ(scan.kind, HeadScan::Kind::Complete);
    EXPECT_EQ(scan.head.method, "POST");
    // The query is cut off, so rules that go by path see /api/event and not ?x=1.
    EXPECT_EQ(scan.head.path, "/api/event");
    // The size covers the head with its empty line but not the two body bytes {}, so it is also
    // the offset at which the body starts.
    EXPECT_EQ(scan.head.size, post.size() - 2);
    ASSERT_EQ(scan.head.Values("host").size(), 1u);
    EXPECT_EQ(scan.head.Values("host")[0], "127.0.0.1:5");
    EXPECT_EQ(scan.head.Values("X-TG-Token")[0], "t");
    EXPECT_TRUE(scan.head.HasBody());

    struct BodyCase {
        const char* headers;
        bool hasBody;
    };
    // A length counts as a body by its numeric value: 000 is zero, while 10 is not, although it
    // contains a zero. A chunked request has a body without declaring any length.
    const BodyCase bodies[] = {
        {"", false},
        {"Content-Length: 0\r\n", false},
        {"Content-Length: 000\r\n", false},
        {"Content-Length: 10\r\n", true},
        {"Transfer-Encoding: chunked\r\n", true},
    };
    for (const BodyCase& c : bodies) {
        // The head's views point into the text, which must outlive them.
        const std::string text = std::string("GET / HTTP/1.1\r\n") + c.headers + "\r\n";
        const HeadScan body = ScanRequestHead(text, {});
        ASSERT_EQ(body.kind, HeadScan::Kind::Complete) << c.headers;
        EXPECT_EQ(body.head.HasBody(), c.hasBody) << c.headers;
    }
}
