/*
 * Turns the markers of an FCPXML file into log entries counted in frames of the clip. ReadFcpxml
 * finds the clip's frame rate and hands the file to a reader object, which receives the XML
 * elements in document order. Start remembers formats and assets as they pass, so they must come
 * before the asset-clip that refers to them. Marks directly inside an asset-clip become found
 * entries, and CheckedEntries gets the collected list at the end. The first error stops the
 * collecting, and a file with an error yields no entries.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/RationalTime.h"
#include "workstation/exchange/XmlElements.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

// One object reads one file: Read moves the collected lists out, and nothing resets the maps, the
// flags or the error. The clip is held by reference and must outlive the reader.
class FcpxmlReader {
public:
    FcpxmlReader(const ClipLog& clip, const FrameRate& rate) : m_clip(clip), m_rate(rate) {}

    Imported Read(std::string_view file);

private:
    void Start(const XmlStart& element);
    void End(const std::string& name, int depth);
    bool Fail(const XmlStart& element, const std::string& message)
    {
        if (m_error.empty())
            m_error = "line " + std::to_string(element.line) + ", <" + element.name + ">: " + message;
        return false;
    }
    std::optional<Rational> Time(const XmlStart& element, const char* attribute, bool required);
    void CheckRate(const XmlStart& element, const std::string& formatId);
    void ReadMark(const XmlStart& element, std::vector<FoundEntry>& into, std::vector<Loss>& losses);

    const ClipLog& m_clip;
    const FrameRate m_rate;
    std::map<std::string, std::string> m_formats;  // id: frame duration
    std::map<std::string, Rational> m_assetStarts;
    std::map<std::string, std::string> m_assetFormats;
    bool m_rateReported = false;
    int m_clipDepth = 0;  // of the asset-clip being read, 0 outside one
    Rational m_clipBase;
    std::vector<FoundEntry> m_markers;
    std::vector<FoundEntry> m_keywords;  // read only while the clip has no markers
    // Kept apart from m_losses so that they can be dropped together with the keywords once a
    // marker turns up.
    std::vector<Loss> m_keywordLosses;
    std::vector<Loss> m_losses;
    std::string m_error;
};

// An empty result means that an error has been recorded, so callers just give up. A missing
// optional attribute is no error and gives zero seconds.
std::optional<Rational> FcpxmlReader::Time(const XmlStart& element, const char* attribute, bool required)
{
    const std::string* text = element.Attribute(attribute);
    if (!text) {
        if (required)
            Fail(element, std::string("the attribute ") + attribute + " is missing");
        return required ? std::nullopt : std::optional<Rational>(Rational{});
    }
    auto time = ParseSeconds(*text);
    if (!time)
        Fail(element, std::string(attribute) + "=\"" + *text + "\" is not a time in seconds");
    return time;
}

// Reports at most one difference for the whole file. An id that no earlier format gave together
// with a frameDuration is passed over without a message.
void FcpxmlReader::CheckRate(const XmlStart& element, const std::string& formatId)
{
    const auto it = m_formats.find(formatId);
    if (it == m_formats.end() || m_rateReported)
        return;
    // The duration is kept as text until an asset-clip uses the format, so a malformed one in an
    // unused format does not fail the file.
    const auto frame = ParseSeconds(it->second);
    if (!frame) {
        Fail(element, "the format's frameDuration \"" + it->second + "\" is not a time");
        return;
    }
    // One frame of the file must be one frame of the clip: den/num seconds.
    if (IsFrameOf(*frame, m_rate))
        return;
    // The flag also silences the notOnFrame messages in ReadMark, since this one line already says
    // that times are rounded.
    m_rateReported = true;
    m_losses.push_back({LossKind::rateDiffers, 0,
                        "line " + std::to_string(element.line) + ": the file's frames last " + it->second +
                            ", the clip runs at " + RateText(m_rate) +
                            " frames a second; times are taken to the nearest frame of the clip"});
}

void FcpxmlReader::ReadMark(const XmlStart& element, std::vector<FoundEntry>& into, std::vector<Loss>& losses)
{
    const auto start = Time(element, "start", true);
    const auto duration = Time(element, "duration", false);
    if (!start || !duration)
        return;
    // The one-based place this entry is about to take in its own list, so markers and keywords are
    // numbered separately.
    const int number = static_cast<int>(into.size()) + 1;
    const std::string where = "line " + std::to_string(element.line) + ", <" + element.name + ">";
    // Marker starts are media times, counted from the asset's first frame.
    auto frame = [&](const Rational& time, bool relative) {
        bool exact = true;
        // A start is measured from m_clipBase, a duration from zero. At 25 frames a second, an
        // asset starting at 3600s and a marker at 3602s give frame 50.
        const std::int64_t result = NearestFrame(time, relative ? Rational{} : m_clipBase, m_rate, exact);
        if (!exact && !m_rateReported)
            losses.push_back(
                {LossKind::notOnFrame, number, where + ": a time between two frames, taken to the nearer one"});
        return result;
    };
    FoundEntry entry;
    entry.in = frame(*start, false);
    // Start and duration are rounded to frames separately. Without a duration attribute the entry
    // ends where it starts.
    entry.out = entry.in + frame(*duration, true);
    if (const std::string* value = element.Attribute("value"))
        entry.soundBite = *value;
    if (const std::string* note = element.Attribute("note"))
        entry.logNote = *note;
    entry.where = where;
    into.push_back(std::move(entry));
}

void FcpxmlReader::Start(const XmlStart& element)
{
    // The events keep coming after a failure, so the rest of the file is skipped here.
    if (!m_error.empty())
        return;
    if (element.depth == 1) {
        if (element.name != "fcpxml")
            Fail(element, "the root element is not <fcpxml>");
        return;
    }
    const std::string& name = element.name;
    if (name == "format") {
        const std::string* id = element.Attribute("id");
        const std::string* frame = element.Attribute("frameDuration");
        if (id && frame)
            m_formats[*id] = *frame;
    } else if (name == "asset") {
        const std::string* id = element.Attribute("id");
        const auto start = Time(element, "start", false);
        if (id && start)
            m_assetStarts[*id] = *start;
        if (id && element.Attribute("format"))
            m_assetFormats[*id] = *element.Attribute("format");
    } else if (name == "asset-clip" && m_clipDepth == 0) {
        // While this depth is set, an asset-clip nested inside is not opened as a clip of its own,
        // and its children lie too deep to be read. Asset-clips that follow one another are all
        // read, into the same lists.
        m_clipDepth = element.depth;
        const std::string* ref = element.Attribute("ref");
        // Reset for each clip, so that one whose asset is unknown counts from zero and not from
        // the previous clip's base.
        m_clipBase = {};
        if (ref && m_assetStarts.count(*ref))
            m_clipBase = m_assetStarts[*ref];
        // The clip's own format wins over the one its asset names.
        if (const std::string* format = element.Attribute("format"))
            CheckRate(element, *format);
        else if (ref && m_assetFormats.count(*ref))
            CheckRate(element, m_assetFormats[*ref]);
    } else if (m_clipDepth > 0 && element.depth == m_clipDepth + 1) {
        if (name == "marker" || name == "chapter-marker") {
            ReadMark(element, m_markers, m_losses);
            // The first marker discards the keywords read so far, and the test below keeps later
            // ones out. Otherwise a file that carries each entry in both forms, as WriteFcpxml
            // writes it, would give every entry twice.
            m_keywords.clear();
            m_keywordLosses.clear();
        } else if (name == "keyword" && m_markers.empty()) {
            ReadMark(element, m_keywords, m_keywordLosses);
        }
    }
}

void FcpxmlReader::End(const std::string&, int depth)
{
    // Depth 1 is the root, so the value 0 used outside a clip matches no element.
    if (depth == m_clipDepth)
        m_clipDepth = 0;
}

Imported FcpxmlReader::Read(std::string_view file)
{
    XmlEvents events;
    events.start = [this](const XmlStart& element) { Start(element); };
    events.end = [this](const std::string& name, int depth) { End(name, depth); };
    const std::string xmlError = ReadXmlElements(file, events);
    // A failure of the XML itself takes precedence over an error found in the elements before it.
    if (!xmlError.empty())
        return {{}, {}, xmlError};
    if (!m_error.empty())
        return {{}, {}, m_error};
    // Markers carry the texts; a file with keyword ranges only is read from those.
    if (m_markers.empty()) {
        m_losses.insert(m_losses.end(), m_keywordLosses.begin(), m_keywordLosses.end());
        return CheckedEntries(m_clip, std::move(m_keywords), std::move(m_losses));
    }
    return CheckedEntries(m_clip, std::move(m_markers), std::move(m_losses));
}

}  // namespace

Imported ReadFcpxml(const ClipLog& clip, std::string_view file)
{
    const auto rate = FrameRateOf(clip.standard);
    if (!rate)
        return {{}, {}, "the clip has no known video standard"};
    return FcpxmlReader(clip, *rate).Read(file);
}

}  // namespace workstation::exchange
