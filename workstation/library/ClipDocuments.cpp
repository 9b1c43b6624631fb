/*
 * Turns a clip's two reserved attribute strings into structures and JSON, and builds the same two
 * strings for the demo news clip. Reading starts in ReadClipDocuments, which parses the record
 * itself and leaves the log to DecodeLog; ClipDocumentsJson then lays out the result, taking the
 * record's fields from TongGaoFieldTexts. Seeding runs the other way, with DemoLibraryClips
 * storing what DemoTongGaoXml and DemoLog produce. A log is a flat list of strings, four to an
 * entry (in, out, sound bite, note), and both directions must keep that order and use the clip's
 * own video standard.
 */
#include "workstation/library/ClipDocuments.h"

#include "host/KXResData.h"
#include "host/KXVideoStandard.h"
#include "logkeeper/Timecode.h"
#include "platform/CArray.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"
#include "tonggao/TongGaoXml.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace workstation::library {

namespace {

constexpr char16_t kDateFormat[] = u"%Y-%m-%d %H:%M:%S";

std::string Utf8(const CString& text)
{
    return text.ToUtf8();
}

std::string Number(long value)
{
    return std::to_string(value);
}

// Walks the string list in steps of four. A last entry may lack its sound bite or note, which then
// stay empty: six strings give two lines, the second with times alone, while five strings give
// one.
std::vector<LogLine> DecodeLog(const std::u16string& stored, std::uint32_t standard, bool& damaged)
{
    CString text(stored);
    CStringArray strings;
    // A nonzero result only raises the flag; the strings the parser did deliver are still decoded
    // below, so a damaged log can show its readable part.
    damaged = KXEParseContentString(text, strings) != 0;
    const int count = static_cast<int>(strings.GetSize());
    const auto enumStandard = static_cast<KX_VIDEO_STANDARD>(standard);
    std::vector<LogLine> lines;
    // An in text without its out text ends the log here, as the log page reads it.
    for (int k = 0; k + 1 < count; k += 4) {
        LogLine line;
        line.inText = Utf8(strings[k]);
        line.outText = Utf8(strings[k + 1]);
        // The frame numbers are derived from the same strings that are kept as text, so a reader
        // can show the stored form next to the converted one.
        line.inFrames = TimecodeToFrames(strings[k], enumStandard);
        line.outFrames = TimecodeToFrames(strings[k + 1], enumStandard);
        if (k + 2 < count)
            line.soundBite = Utf8(strings[k + 2]);
        if (k + 3 < count)
            line.logNote = Utf8(strings[k + 3]);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

// A missing attribute leaves its has-flag false and its part at the defaults, which keeps "nothing
// stored" apart from "stored but unreadable".
ClipDocuments ReadClipDocuments(const ClipAttributes& attributes, std::uint32_t standard)
{
    ClipDocuments documents;
    if (const auto it = attributes.find(kBasicInfoAttributeKey); it != attributes.end()) {
        documents.hasTongGao = true;
        // The comparison is with S_OK itself, so another success code would also count as
        // unreadable.
        documents.tongGaoReadable = ParseTongGaoXml(documents.tongGao, CString(it->second)) == S_OK;
    }
    if (const auto it = attributes.find(kLogAttributeKey); it != attributes.end()) {
        documents.hasLog = true;
        documents.log = DecodeLog(it->second, standard, documents.logDamaged);
    }
    return documents;
}

std::vector<std::pair<std::string, std::string>> TongGaoFieldTexts(const TongGaoData& d)
{
    // One format for both date fields, so their texts stay comparable.
    auto date = [](const DateTimeValue& value) { return Utf8(DateTimeToText(value, kDateFormat)); };
    // A vector of pairs keeps the order written here, which a map would lose. The task type goes
    // through a signed 32-bit type before widening, so 0xFFFFFFFF reads "-1" and not "4294967295".
    return {
        {"guidID", Utf8(GuidToText(d.guidID))},
        {"strTongGaoTitle", Utf8(d.strTongGaoTitle)},
        {"strTongGaoID", Utf8(d.strTongGaoID)},
        {"odtCreateTime", date(d.odtCreateTime)},
        {"strWhere", Utf8(d.strWhere)},
        {"strWhat", Utf8(d.strWhat)},
        {"strWhy", Utf8(d.strWhy)},
        {"strWho", Utf8(d.strWho)},
        {"odtWhen", date(d.odtWhen)},
        {"strBelongColumn", Utf8(d.strBelongColumn)},
        {"strBelongColID", Utf8(d.strBelongColID)},
        {"strBelongUser", Utf8(d.strBelongUser)},
        {"strBelongUserID", Utf8(d.strBelongUserID)},
        {"strEditor", Utf8(d.strEditor)},
        {"strReporter", Utf8(d.strReporter)},
        {"dwChildTaskType", Number(static_cast<long>(static_cast<std::int32_t>(d.dwChildTaskType)))},
        {"enumIngsetStatus", Number(d.enumIngsetStatus)},
        {"enumEidtStatus", Number(d.enumEidtStatus)},
        {"enumPackStatus", Number(d.enumPackStatus)},
        {"enumBroadStatus", Number(d.enumBroadStatus)},
        {"enumCatalogStatus", Number(d.enumCatalogStatus)},
    };
}

nlohmann::json ClipDocumentsJson(const ClipDocuments& documents)
{
    nlohmann::json json;
    if (documents.tongGaoReadable) {
        nlohmann::json fields = nlohmann::json::object();
        // nlohmann::json keeps object keys sorted by name, so the order of the pairs does not
        // carry over to the output.
        for (const auto& [name, text] : TongGaoFieldTexts(documents.tongGao))
            fields[name] = text;
        json["tongGao"] = fields;
    } else {
        // Null stands both for no record and for one that did not parse; tongGaoDamaged tells the
        // two apart.
        json["tongGao"] = nullptr;
    }
    json["tongGaoDamaged"] = documents.hasTongGao && !documents.tongGaoReadable;
    // Made an array up front, since a default json value is null and a clip without log lines
    // would otherwise give null in place of [].
    nlohmann::json log = nlohmann::json::array();
    // The nested braces are pairs that each begin with a string, which the library turns into one
    // object per line.
    for (const LogLine& line : documents.log)
        log.push_back({{"in", line.inFrames},
                       {"out", line.outFrames},
                       {"inText", line.inText},
                       {"outText", line.outText},
                       {"soundBite", line.soundBite},
                       {"logNote", line.logNote}});
    json["log"] = log;
    json["logDamaged"] = documents.logDamaged;
    return json;
}

namespace {

// Seconds and milliseconds are zero, and so is the third member, the day of the week, which
// SYSTEMTIME places between month and day.
DateTimeValue Date(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME st = {year, month, 0, day, hour, minute, 0, 0};
    DateTimeValue value{};
    // The conversion runs before the assignment, so the status set here replaces whatever the call
    // left in that member.
    value.status = DateTimeFromSystemTime(st, value) ? DateTimeValue::valid : DateTimeValue::invalid;
    return value;
}

// Gives an empty string when the document cannot be built, which DemoLibraryClips takes as the
// sign to store no record.
std::u16string DemoTongGaoXml(const std::string& storyGuid)
{
    TongGaoData data;
    data.guidID = GuidFromText(CString::FromUtf8(storyGuid));
    data.strTongGaoTitle = u"城市防汛演练在滨江公园举行";
    data.strTongGaoID = u"TG-2024-0612-007";
    data.odtCreateTime = Date(2024, 6, 12, 8, 30);
    data.strWhere = u"滨江公园防汛码头";
    data.strWhat = u"市防汛指挥部组织多部门联合演练，检验汛期应急处置能力";
    data.strWhy = u"主汛期临近，提前排查险情、磨合队伍";
    data.strWho = u"市防汛指挥部、消防救援支队、街道应急队";
    data.odtWhen = Date(2024, 6, 12, 9, 0);
    data.strBelongColumn = u"城市新闻";
    data.strBelongColID = u"COL-CITY";
    data.strBelongUser = u"新闻中心";
    data.strBelongUserID = u"U-0042";
    data.strEditor = u"李华";
    data.strReporter = u"张强";
    CString xml;
    if (BuildTongGaoXml(data, xml) != S_OK)
        return {};
    return xml.Str();
}

// Entries are written in frames and become timecodes only here, so the same list fits the standard
// passed in. At 25 frames a second the first one, 25 to 250, runs from second 1 to second 10.
std::u16string DemoLog(std::uint32_t standard)
{
    struct Entry {
        unsigned in, out;
        const char16_t* soundBite;
        const char16_t* logNote;
    };
    const Entry entries[] = {
        {25, 250, u"", u"全景：码头与江面，演练队伍列队"},
        {400, 900, u"指挥部负责人：今年汛期形势复杂，演练就是为了真正用得上。", u"同期声，中景"},
        {1500, 2250, u"", u"冲锋舟转移被困群众\n航拍镜头"},
        {3000, 3600, u"居民：看了演练心里更踏实了。", u"街采"},
    };
    CStringArray strings;
    const auto enumStandard = static_cast<KX_VIDEO_STANDARD>(standard);
    for (const Entry& entry : entries) {
        CString in, out;
        FramesToTimecode(enumStandard, entry.in, in);
        FramesToTimecode(enumStandard, entry.out, out);
        // Four strings go in for each entry, empty ones included; leaving out an empty sound bite
        // would shift all later strings in DecodeLog.
        strings.Add(in);
        strings.Add(out);
        strings.Add(CString(entry.soundBite));
        strings.Add(CString(entry.logNote));
    }
    return KXEFormatContentString(strings).Str();
}

}  // namespace

std::vector<ClipRecord> DemoLibraryClips()
{
    std::vector<ClipRecord> clips = DemoClipDefinitions();
    // The reference stays valid because the vector itself is not resized below, only the
    // attributes of this one clip.
    ClipRecord& news = clips[kDemoNewsClip];
    // The record gets a fresh random GUID on each call, so two seeded libraries do not share one.
    const std::u16string xml = DemoTongGaoXml(NewClipGuid());
    if (!xml.empty())
        news.attributes.push_back({kBasicInfoAttributeKey, xml});
    news.attributes.push_back({kLogAttributeKey, DemoLog(news.info.videoStandard)});
    return clips;
}

}  // namespace workstation::library
