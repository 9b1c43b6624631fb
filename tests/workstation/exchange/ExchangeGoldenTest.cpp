// Each writer against a small file written by hand from its format's documentation, the
// readers on the same files; the XML formats through Xerces' own DOM parser with FCPXML's
// structure as its DTD describes it, and the JSON formats' field names.

#include "ExchangeTestLogs.h"

#include "workstation/exchange/ExchangeFormats.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>

namespace {

using namespace workstation::exchange;
using namespace exchange_test;
namespace xc = xercesc;

// The shared fixture: every golden file and most tests below depend on these exact values. The
// entries stand out of time order, frame 1800 before frame 0, so a writer or reader that sorts
// them shows up. The texts hold a bar, an ampersand, angle brackets, curly quotes and a line
// break, characters that one format or another has to escape or replace, and the second entry has
// an empty third field.
ClipLog Harbour()
{
    ClipLog clip = Clip(kNtsc2997Df, 3600, {{1800, 1830, "同期声 “好” | 2", "场记 & <注>"}, {0, 15, "", "全景\n航拍"}});
    clip.name = "Harbour";
    StoryCopy story;
    story.guid = "6B29FC40-CA47-1067-B31D-00DD010662DA";
    story.created = "2024-06-12 08:30:00";
    story.title = "港口复航";
    story.taskId = "TG-7";
    story.producer = "李华";
    story.reporter = "张强";
    story.column = "城市新闻";
    story.when = "2024-06-12 09:00:00";
    story.where = "港口";
    story.who = "张三 & 李四";
    story.what = "复航";
    story.why = "台风过后";
    clip.story = story;
    // Milliseconds since 1970 in UTC. The story's created text names the same moment but carries
    // no zone, which is why the two come out differently in ninjs below.
    clip.savedMs = 1718181000000;  // 2024-06-12T08:30:00Z
    return clip;
}

// Opened in binary so that line ends stay as stored and the comparison is byte for byte. A file
// that can't be opened gives an empty string, which the caller has to check for.
std::string Golden(const std::string& name)
{
    std::ifstream file(std::string(TG_SOURCE_DIR) + "/tests/workstation/exchange/golden/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Takes the id of a known format, since the looked-up row is dereferenced directly. The check is
// EXPECT because gtest's ASSERT macros need a function returning void. Reported losses are dropped
// here, so a test that wants them calls WriteFormat itself.
std::string Written(const std::string& format, const ClipLog& clip)
{
    std::string error;
    const Exported exported = WriteFormat(*FindExchangeFormat(format), clip, {}, error);
    EXPECT_EQ(error, "");
    return exported.text;
}

struct GoldenCase {
    std::string format;
    std::string file;
    std::vector<Entry> read;  // what reading the file gives
};

// Each case runs both ways: the clip must write exactly the golden bytes, and the golden file, not
// the writer's output, is what gets read. A writer and reader that share a mistake therefore can't
// hide it from each other.
TEST(Golden, WritersMatchTheHandWrittenFilesAndReadersReadThem)
{
    // The expected entries record what each format loses. In srt the entry with no third field is
    // gone and the other one loses its note; edl, edl-markers and tsv turn the line break into a
    // space; edl-markers also turns the bar into a slash. Only csv and fcpxml give back the
    // fixture unchanged.
    const std::vector<GoldenCase> cases = {
        {"edl", "harbour.edl", {{1800, 1830, "同期声 “好” | 2", "场记 & <注>"}, {0, 15, "", "全景 航拍"}}},
        {"edl-markers",
         "harbour-markers.edl",
         {{1800, 1830, "同期声 “好” / 2", "场记 & <注>"}, {0, 15, "", "全景 航拍"}}},
        {"srt", "harbour.srt", {{1800, 1830, "同期声 “好” | 2", ""}}},
        {"vtt", "harbour.vtt", {{1800, 1830, "同期声 “好” | 2", "场记 & <注>"}}},
        {"tsv", "harbour.tsv", {{1800, 1830, "同期声 “好” | 2", "场记 & <注>"}, {0, 15, "", "全景 航拍"}}},
        {"csv", "harbour.csv", Harbour().entries},
        {"fcpxml", "harbour.fcpxml", Harbour().entries},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string golden = Golden(c.file);
        // Catches a missing or unreadable golden file before it is compared with anything.
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(Written(c.format, Harbour()), golden);
        // The clip handed in already holds both entries, yet srt and vtt must return one: the
        // result has to come from the file's text alone.
        const Imported read = ReadFormat(*FindExchangeFormat(c.format), Harbour(), golden);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.entries, c.read);
    }
}

// Xerces' DOM, not the readers' own streaming: well-formedness and the element tree.
class Dom {
public:
    // Xerces must be initialized before the parser exists. No error handler is set, so parse
    // errors are counted instead of thrown, and WellFormed looks at that count. The input source
    // neither copies nor owns the text, which needs to live only until parse returns; a temporary
    // string as argument is enough.
    explicit Dom(const std::string& text)
    {
        xc::XMLPlatformUtils::Initialize();
        m_parser = std::make_unique<xc::XercesDOMParser>();
        // Without namespace processing, getLocalName and getNamespaceURI would have nothing to
        // give, and the NewsML test checks the root's namespace.
        m_parser->setDoNamespaces(true);
        // Keeps a DOCTYPE in the text from sending the parser after an external DTD; the structure
        // is checked by hand instead.
        m_parser->setLoadExternalDTD(false);
        xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), u"x");
        m_parser->parse(source);
        m_errors = m_parser->getErrorCount();
    }
    ~Dom()
    {
        // Members are destroyed after the destructor's body, so without this reset the parser
        // would be freed after Terminate had already shut Xerces down.
        m_parser.reset();
        xc::XMLPlatformUtils::Terminate();
    }
    bool WellFormed() const { return m_errors == 0 && Root(); }
    // Null when parsing produced no document. The parser owns the tree, so this element and
    // everything reached from it are valid only as long as the Dom is.
    xc::DOMElement* Root() const
    {
        return m_parser->getDocument() ? m_parser->getDocument()->getDocumentElement() : nullptr;
    }

private:
    std::unique_ptr<xc::XercesDOMParser> m_parser;
    std::size_t m_errors = 0;
};

std::string Text(const XMLCh* text)
{
    std::string result;
    for (; text && *text; ++text)
        result.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
    return result;
}

// Walks elements only, so white space, text and comments between them don't count as children.
std::vector<xc::DOMElement*> Children(const xc::DOMElement* element)
{
    std::vector<xc::DOMElement*> children;
    for (auto* child = element->getFirstElementChild(); child; child = child->getNextElementSibling())
        children.push_back(child);
    return children;
}

// The local name is null on a node created without namespaces; the tag name then stands in.
std::string Name(const xc::DOMElement* element)
{
    return Text(element->getLocalName() ? element->getLocalName() : element->getTagName());
}

// getAttribute gives an empty string for a missing attribute, so the marker value keeps missing
// apart from empty.
std::string Attribute(const xc::DOMElement* element, const char16_t* name)
{
    return element->hasAttribute(name) ? Text(element->getAttribute(name)) : "<none>";
}

// The parts of the FCPXML 1.10 DTD this file uses: which children each element may have, its
// required attributes, time values as rationals, and references that resolve.
void CheckFcpxmlStructure(const xc::DOMElement* root, std::size_t entries)
{
    const std::map<std::string, std::set<std::string>> children = {
        {"fcpxml", {"resources", "library"}},
        {"resources", {"format", "asset"}},
        {"asset", {"media-rep"}},
        {"library", {"event"}},
        {"event", {"asset-clip"}},
        {"asset-clip", {"marker", "keyword"}},
        {"format", {}},
        {"media-rep", {}},
        {"marker", {}},
        {"keyword", {}},
    };
    const std::map<std::string, std::vector<const char16_t*>> required = {
        {"fcpxml", {u"version"}}, {"format", {u"id"}},      {"asset", {u"id"}},
        {"media-rep", {u"src"}},  {"asset-clip", {u"ref"}}, {"marker", {u"start", u"value"}},
        {"keyword", {u"value"}},
    };
    // Matched against the whole value: "1001/30000s" and "0s" pass, "1.5s" doesn't.
    const std::regex time("-?[0-9]+(/[0-9]+)?s");
    std::set<std::string> ids;
    std::vector<std::string> refs;
    std::map<std::string, int> counts;
    // A std::function, because the lambda calls itself by name through its reference capture. One
    // walk does the local checks and also gathers ids, references and counts for the checks after
    // it.
    std::function<void(const xc::DOMElement*)> check = [&](const xc::DOMElement* element) {
        const std::string name = Name(element);
        ++counts[name];
        // A fatal failure leaves only this call of the lambda. It also guards children.at(name)
        // below, which would throw for an unknown element.
        ASSERT_TRUE(children.count(name)) << name;
        for (const char16_t* attribute : required.count(name) ? required.at(name) : std::vector<const char16_t*>{})
            EXPECT_TRUE(element->hasAttribute(attribute)) << name;
        for (const char16_t* t : {u"start", u"duration", u"offset", u"frameDuration"}) {
            if (element->hasAttribute(t)) {
                EXPECT_TRUE(std::regex_match(Attribute(element, t), time)) << Attribute(element, t);
            }
        }
        if (element->hasAttribute(u"id"))
            ids.insert(Attribute(element, u"id"));
        // The format attribute is a reference by id just as ref is, so both go into the same list.
        for (const char16_t* r : {u"ref", u"format"})
            if (element->hasAttribute(r))
                refs.push_back(Attribute(element, r));
        for (const xc::DOMElement* child : Children(element)) {
            EXPECT_TRUE(children.at(name).count(Name(child))) << Name(child) << " in " << name;
            check(child);
        }
    };
    check(root);
    EXPECT_EQ(Attribute(root, u"version"), "1.10");
    // Resolved only after the full walk, so an element may refer to an id that appears later in
    // the document.
    for (const std::string& ref : refs)
        EXPECT_TRUE(ids.count(ref)) << ref;
    // Each log entry must give one marker and one keyword, so the fixture needs two of each.
    // Indexing the map yields 0 for an element that never appeared, which is right for an empty
    // log.
    EXPECT_EQ(counts["marker"], static_cast<int>(entries));
    EXPECT_EQ(counts["keyword"], static_cast<int>(entries));
    EXPECT_EQ(counts["media-rep"], 1);
}

TEST(OutsideReaders, XmlFormatsAreWellFormedAndFcpxmlHasItsStructure)
{
    std::vector<TestLog> logs = RoundTripLogs();
    logs.push_back({"harbour", Harbour()});
    for (const TestLog& log : logs) {
        SCOPED_TRACE(log.name);
        {
            Dom fcpxml(Written("fcpxml", log.clip));
            ASSERT_TRUE(fcpxml.WellFormed());
            CheckFcpxmlStructure(fcpxml.Root(), log.clip.entries.size());
        }
        Dom newsMl(Written("newsml", log.clip));
        ASSERT_TRUE(newsMl.WellFormed());
        EXPECT_EQ(Name(newsMl.Root()), "newsItem");
        EXPECT_EQ(Text(newsMl.Root()->getNamespaceURI()), "http://iptc.org/std/nar/2006-10-01/");
        // Runs of the same name collapse into one, so any number of adjacent partMeta elements
        // counts once. If another element split them, partMeta would appear twice and the
        // comparison would fail.
        std::vector<std::string> order;
        for (const xc::DOMElement* child : Children(newsMl.Root()))
            if (order.empty() || order.back() != Name(child))
                order.push_back(Name(child));
        // A log without entries must have no partMeta at all, so it is expected only when there is
        // something to describe.
        std::vector<std::string> expected = {"catalogRef", "catalog", "itemMeta", "contentMeta"};
        if (!log.clip.entries.empty())
            expected.push_back("partMeta");
        expected.push_back("contentSet");
        EXPECT_EQ(order, expected);
        std::size_t parts = 0;
        for (const xc::DOMElement* child : Children(newsMl.Root()))
            parts += Name(child) == "partMeta";
        EXPECT_EQ(parts, log.clip.entries.size());
    }
}

// Comparing whole key sets makes an extra field fail just as a missing one does, while the order
// of fields doesn't matter.
std::set<std::string> Keys(const nlohmann::json& object)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.insert(key);
    return keys;
}

TEST(OutsideReaders, OtioUsesTheSerializedSchemaFieldNamesAndTheExactRate)
{
    const nlohmann::json clip = nlohmann::json::parse(Written("otio", Harbour()));
    EXPECT_EQ(clip["OTIO_SCHEMA"], "Clip.2");
    EXPECT_EQ(Keys(clip),
              (std::set<std::string>{"OTIO_SCHEMA", "metadata", "name", "source_range", "effects", "markers", "enabled",
                                     "media_references", "active_media_reference_key"}));
    ASSERT_EQ(clip["markers"].size(), 2u);
    const nlohmann::json& marker = clip["markers"][0];
    EXPECT_EQ(Keys(marker),
              (std::set<std::string>{"OTIO_SCHEMA", "metadata", "name", "color", "marked_range", "comment"}));
    EXPECT_EQ(marker["OTIO_SCHEMA"], "Marker.2");
    EXPECT_EQ(marker["comment"], "场记 & <注>");
    const nlohmann::json& range = marker["marked_range"];
    EXPECT_EQ(Keys(range), (std::set<std::string>{"OTIO_SCHEMA", "start_time", "duration"}));
    EXPECT_EQ(range["OTIO_SCHEMA"], "TimeRange.1");
    EXPECT_EQ(Keys(range["start_time"]), (std::set<std::string>{"OTIO_SCHEMA", "rate", "value"}));
    EXPECT_EQ(range["start_time"]["OTIO_SCHEMA"], "RationalTime.1");
    // Compared as exact doubles: a rate rounded to 29.97 would fail, since 30000/1001 is
    // 29.97002997 and so on.
    EXPECT_EQ(range["start_time"]["rate"].get<double>(), 30000.0 / 1001.0);
    EXPECT_EQ(range["start_time"]["value"].get<double>(), 1800.0);
    // Times are counted in frames, and the duration is out minus in: 1830 - 1800 = 30.
    EXPECT_EQ(range["duration"]["value"].get<double>(), 30.0);
    EXPECT_EQ(clip["media_references"]["DEFAULT_MEDIA"]["OTIO_SCHEMA"], "MissingReference.1");
    const nlohmann::json& story = clip["metadata"]["tgedit"]["story"];
    EXPECT_EQ(story["title"], "港口复航");
    EXPECT_EQ(story["who"], "张三 & 李四");
}

TEST(OutsideReaders, NinjsCarriesTheStoryAndTheLogAsParts)
{
    std::string error;
    const Exported exported = WriteFormat(*FindExchangeFormat("ninjs"), Harbour(), {}, error);
    const nlohmann::json item = nlohmann::json::parse(exported.text);
    EXPECT_EQ(item["uri"], "urn:tgedit:story:6B29FC40-CA47-1067-B31D-00DD010662DA");
    EXPECT_EQ(item["type"], "video");
    EXPECT_EQ(item["headline"], "港口复航");
    EXPECT_EQ(item["byline"], "张强");
    EXPECT_EQ(item["located"], "港口");
    EXPECT_EQ(item["description_text"], "复航");
    // The story's created text has no zone, so none is added; the version's time comes from
    // savedMs, which is UTC, and ends in Z.
    EXPECT_EQ(item["firstcreated"], "2024-06-12T08:30:00");
    EXPECT_EQ(item["versioncreated"], "2024-06-12T08:30:00Z");
    EXPECT_EQ(item["person"][0]["name"], "张三 & 李四");
    ASSERT_EQ(item["associations"].size(), 2u);
    // Parts are numbered in the log's order, not by time: part1 is the entry at frame 1800 and
    // part2 the one at frame 0.
    EXPECT_EQ(item["associations"]["part1"]["headline"], "同期声 “好” | 2");
    // Drop-frame counting skips the labels ;00 and ;01 at the start of minute one, so frame 1800
    // reads 00:01:00;02.
    EXPECT_EQ(item["associations"]["part1"]["altids"]["in"], "00:01:00;02");
    EXPECT_EQ(item["associations"]["part2"]["description_text"], "全景\n航拍");
}

// Each story field in ninjs under the property of its meaning, or left out and reported: the
// cause is no editor's note, and the event's time is not when the story was made.
TEST(OutsideReaders, NinjsLeavesOutWhatHasNoPropertyOfItsMeaningAndReportsIt)
{
    struct Case {
        std::string name;
        std::function<void(StoryCopy&)> change;
        std::set<std::string> notCarried;
    };
    // A field the story leaves empty must not be reported as lost, so each change that clears one
    // also shortens the expected set.
    const std::vector<Case> cases = {
        {"every field", [](StoryCopy&) {}, {"producer", "when", "why"}},
        {"no cause, no producer",
         [](StoryCopy& s) {
             s.why.clear();
             s.producer.clear();
         },
         {"when"}},
        {"no event time", [](StoryCopy& s) { s.when.clear(); }, {"producer", "why"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipLog clip = Harbour();
        c.change(*clip.story);
        std::string error;
        const Exported exported = WriteFormat(*FindExchangeFormat("ninjs"), clip, {}, error);
        const nlohmann::json item = nlohmann::json::parse(exported.text);
        EXPECT_FALSE(item.contains("ednote"));
        // Searches the whole text, so the value may not turn up under some other property either.
        EXPECT_EQ(exported.text.find("台风过后"), std::string::npos);
        EXPECT_EQ(exported.text.find("李华"), std::string::npos);
        std::set<std::string> reported;
        for (const Loss& loss : exported.losses) {
            EXPECT_EQ(loss.kind, LossKind::fieldNotCarried);
            reported.insert(loss.field);
        }
        EXPECT_EQ(reported, c.notCarried);
    }
}

// Returns a non-const value on purpose of use: indexing a missing key on it gives null, so a
// comparison fails cleanly.
nlohmann::json Ninjs(const ClipLog& clip)
{
    return nlohmann::json::parse(Written("ninjs", clip));
}

std::string NewsMlGuid(const ClipLog& clip)
{
    const Dom dom(Written("newsml", clip));
    return Attribute(dom.Root(), u"guid");
}

// The text of the first element of that name under the root, "<none>" without one.
std::string NewsMlElement(const ClipLog& clip, const char16_t* name)
{
    const Dom dom(Written("newsml", clip));
    const xc::DOMNodeList* found = dom.Root()->getElementsByTagName(name);
    return found->getLength() ? Text(found->item(0)->getTextContent()) : "<none>";
}

// A newsroom system merges items of one ID: no story goes out under the nil GUID of an empty
// record; it goes out under its clip's GUID instead.
TEST(StoryIdentity, NoStoryIsNamedByTheNilGuid)
{
    struct Case {
        std::string name;
        std::optional<std::string> storyGuid;  // none: no story copy at all
        std::string id;
    };
    const std::string clipGuid = Clip(kPal25, 100).guid;
    const std::vector<Case> cases = {
        {"own GUID", "6B29FC40-CA47-1067-B31D-00DD010662DA", "6B29FC40-CA47-1067-B31D-00DD010662DA"},
        {"nil GUID", "00000000-0000-0000-0000-000000000000", clipGuid},
        {"empty GUID", "", clipGuid},
        {"no story", std::nullopt, clipGuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipLog clip = Harbour();
        clip.guid = clipGuid;
        // An empty GUID and no story are separate cases: the first keeps the story and blanks its
        // GUID, the second removes the story altogether.
        if (c.storyGuid)
            clip.story->guid = *c.storyGuid;
        else
            clip.story.reset();
        EXPECT_EQ(NewsMlGuid(clip), "urn:tgedit:story:" + c.id);
        EXPECT_EQ(Ninjs(clip)["uri"], "urn:tgedit:story:" + c.id);
    }
}

// The version's time is the save's, in UTC; the first creation is the story's own, never the
// event's time or the empty record's 2007-07-23.
TEST(StoryIdentity, DatesAreTheSavesAndTheStorysCreation)
{
    ClipLog clip = Harbour();
    // A decoy: if the event's time were used for either date, the expectations below would fail.
    clip.story->when = "2007-07-23 00:00:00";
    clip.story->created = "2026-03-15 10:20:30";
    // The 123 milliseconds are expected to be cut off, giving 10:24:05.
    clip.savedMs = 1773570245123;  // 2026-03-15T10:24:05.123Z
    EXPECT_EQ(NewsMlElement(clip, u"versionCreated"), "2026-03-15T10:24:05Z");
    EXPECT_EQ(NewsMlElement(clip, u"firstCreated"), "2026-03-15T10:20:30");
    EXPECT_EQ(Ninjs(clip)["versioncreated"], "2026-03-15T10:24:05Z");
    EXPECT_EQ(Ninjs(clip)["firstcreated"], "2026-03-15T10:20:30");

    // With no creation time the element and the property must be absent, not present and empty.
    clip.story->created.clear();
    EXPECT_EQ(NewsMlElement(clip, u"firstCreated"), "<none>");
    EXPECT_FALSE(Ninjs(clip).contains("firstcreated"));
}

// WebVTT voices name who speaks a cue; a log entry does not say, so no cue gets a voice, not
// even the story's whole who.
TEST(Vtt, NoCueGetsAVoiceTheLogDoesNotName)
{
    ClipLog clip = Harbour();
    clip.story->who = "李市长；市民王先生";
    const std::string vtt = Written("vtt", clip);
    // The fixture's note also contains an angle bracket, but 注 follows it, so the note can't
    // trigger this search.
    EXPECT_EQ(vtt.find("<v"), std::string::npos) << vtt;
    EXPECT_EQ(vtt.find("李市长"), std::string::npos) << vtt;
}

// The two EDL flavours share an extension; their downloads keep apart, and every name still
// tells the importer its format.
TEST(Formats, EveryFormatDownloadsUnderANameOfItsOwn)
{
    std::set<std::string> names;
    for (const ExchangeFormat& format : ExchangeFormats()) {
        // The slash in the title must not survive into a file name, where it would read as a
        // folder.
        const std::string name = DownloadFileName(format, "港口/复航");
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        if (format.readable) {
            ASSERT_NE(FormatOfFileName(name), nullptr) << name;
            // Compares extensions rather than ids.
            EXPECT_EQ(FormatOfFileName(name)->extension, format.extension) << name;
        }
    }
    EXPECT_EQ(DownloadFileName(*FindExchangeFormat("edl"), "Harbour"), "Harbour.loc.edl");
    EXPECT_EQ(DownloadFileName(*FindExchangeFormat("edl-markers"), "Harbour"), "Harbour.markers.edl");
    EXPECT_EQ(DownloadFileName(*FindExchangeFormat("srt"), "Harbour"), "Harbour.srt");
    EXPECT_EQ(DownloadFileName(*FindExchangeFormat("srt"), ""), "clip.srt");
}

// Each row calls its own writer with the options its format knows of, and its own reader;
// the newsroom formats have none and say so.
TEST(Formats, EachRowCarriesItsWriterAndTheShotLogFormatsTheirReader)
{
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    std::set<std::string> marked, writtenOnly, texts;
    for (const ExchangeFormat& format : ExchangeFormats()) {
        ASSERT_NE(format.write, nullptr) << format.id;
        // The readable flag and the reader pointer must agree, since the code relies on either one
        // to tell whether a format can be read.
        EXPECT_EQ(format.readable, format.read != nullptr) << format.id;
        std::string error;
        const Exported exported = WriteFormat(format, Harbour(), {true}, error);
        ASSERT_TRUE(error.empty()) << format.id << ": " << error;
        // Fails if two rows share a writer by mistake, such as both EDL flavours producing the
        // same text.
        EXPECT_TRUE(texts.insert(exported.text).second) << format.id << " writes another's text";
        if (exported.text.starts_with(byteOrderMark))
            marked.insert(format.id);
        if (!format.read) {
            writtenOnly.insert(format.id);
            // Reading a format without a reader must give an error that names its title and no
            // entries, even though the clip passed in has two.
            const Imported read = ReadFormat(format, Harbour(), exported.text);
            EXPECT_EQ(read.error, format.title + " files are written only, not read");
            EXPECT_TRUE(read.entries.empty()) << format.id;
        }
    }
    EXPECT_EQ(marked, (std::set<std::string>{"csv", "tsv"}));
    EXPECT_EQ(writtenOnly, (std::set<std::string>{"newsml", "ninjs"}));
}

}  // namespace
