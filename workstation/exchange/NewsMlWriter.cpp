/*
 * Writes a clip's story and log as one NewsML-G2 newsItem. WriteNewsMl goes through the document
 * from top to bottom while a small builder appends indented lines to one string: data about the
 * item, data about its content, a partMeta per entry, and last the reference to the video. Free
 * text goes through XmlText on its way in, and what that reports lands directly in the result's
 * losses. Empty story fields leave no element behind.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/exchange/StoryIdentity.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

// Keeps a reference to the caller's loss list, so that list must outlive the builder.
class NewsMl {
public:
    explicit NewsMl(std::vector<Loss>& losses) : m_losses(losses) {}

    void Element(int indent, const std::string& name, const std::string& attributes, const std::string& text, int entry,
                 const char* field)
    {
        if (text.empty())
            return;
        m_text.append(static_cast<std::size_t>(indent) * 2, ' ');
        // The name may carry attributes after a space, and the closing tag is cut at that space:
        // altId type="tgid:task" closes as altId. Without a space, find gives npos and substr
        // keeps the whole name.
        m_text += "<" + name + attributes + ">" + XmlText(text, false, entry, field, m_losses) + "</" +
                  name.substr(0, name.find(' ')) + ">\n";
    }
    // <outer attributes><name>text</name></outer>
    void Named(int indent, const std::string& outer, const std::string& attributes, const std::string& text,
               const char* field)
    {
        if (text.empty())
            return;
        m_text.append(static_cast<std::size_t>(indent) * 2, ' ');
        m_text += "<" + outer + attributes + "><name>" + XmlText(text, false, 0, field, m_losses) + "</name></" +
                  outer + ">\n";
    }
    // The line is written as it stands, with no escaping, so free text must go through Attribute
    // before it is put in one.
    void Line(int indent, const std::string& line)
    {
        m_text.append(static_cast<std::size_t>(indent) * 2, ' ');
        m_text += line + "\n";
    }
    std::string Attribute(const std::string& text, const char* field)
    {
        return XmlText(text, true, 0, field, m_losses);
    }
    std::string& Text() { return m_text; }

private:
    std::vector<Loss>& m_losses;
    std::string m_text;
};

}  // namespace

Exported WriteNewsMl(const ClipLog& clip)
{
    Exported result;
    NewsMl x(result.losses);
    const StoryCopy story = clip.story.value_or(StoryCopy{});
    // An unknown standard falls back to 25 frames a second here, which settles the time unit and
    // the videoframerate below; the labels are made from clip.standard itself.
    const FrameRate rate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    const std::string guid = StoryGuid(clip);
    x.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.Line(0, "<newsItem xmlns=\"http://iptc.org/std/nar/2006-10-01/\" guid=\"urn:tgedit:story:" +
                  x.Attribute(guid, "story GUID") +
                  "\" version=\"1\" standard=\"NewsML-G2\" standardversion=\"2.33\" "
                  "conformance=\"power\" xml:lang=\"zh\">");
    x.Line(1, "<catalogRef href=\"http://www.iptc.org/std/catalog/catalog.IPTC-G2-Standards_38.xml\"/>");
    x.Line(1, "<catalog>");
    // These two aliases declare the tgrole and tgid prefixes that the role and type attributes
    // below use; another prefix of our own would need its scheme here.
    x.Line(2, "<scheme alias=\"tgrole\" uri=\"urn:tgedit:role:\"/>");
    x.Line(2, "<scheme alias=\"tgid\" uri=\"urn:tgedit:id:\"/>");
    x.Line(1, "</catalog>");
    x.Line(1, "<itemMeta>");
    x.Line(2, "<itemClass qcode=\"ninat:video\"/>");
    x.Line(2, "<provider literal=\"tgedit\"/>");
    x.Line(2, "<versionCreated>" + VersionCreated(clip) + "</versionCreated>");
    if (const std::string created = LocalDateTime(story.created); !created.empty())
        x.Line(2, "<firstCreated>" + created + "</firstCreated>");
    x.Named(2, "service", "", story.column, "column");
    x.Element(2, "title", "", story.title, 0, "title");
    x.Line(1, "</itemMeta>");
    x.Line(1, "<contentMeta>");
    x.Named(2, "located", "", story.where, "where");
    x.Named(2, "creator", "", story.reporter, "reporter");
    x.Named(2, "contributor", " role=\"tgrole:producer\"", story.producer, "producer");
    x.Element(2, "altId type=\"tgid:task\"", "", story.taskId, 0, "task ID");
    x.Named(2, "subject", " type=\"cpnat:person\"", story.who, "who");
    x.Named(2, "subject", " type=\"cpnat:event\"", story.what, "what");
    x.Element(2, "headline", "", story.title, 0, "title");
    if (!LocalDateTime(story.when).empty())
        x.Element(2, "description", " role=\"tgrole:when\"", story.when, 0, "when");
    x.Element(2, "description", " role=\"tgrole:why\"", story.why, 0, "why");
    x.Line(1, "</contentMeta>");
    const char* unit = rate.drop ? "timeCodeDropFrame" : "timeCode";
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        // contentrefs must repeat the contentid of the remoteContent below, which ties the part to
        // that video. The first entry becomes part1, and the same number goes along to XmlText
        // with its texts.
        x.Line(1, "<partMeta partid=\"part" + std::to_string(number) + "\" contentrefs=\"video\">");
        x.Line(2, std::string("<timeDelim start=\"") + FrameLabel(clip.standard, entry.in) + "\" end=\"" +
                      FrameLabel(clip.standard, entry.out) + "\" timeunit=\"" + unit + "\"/>");
        x.Element(2, "description", " role=\"tgrole:soundbite\"", entry.soundBite, number, "soundbite");
        x.Element(2, "description", " role=\"tgrole:lognote\"", entry.logNote, number, "log note");
        x.Line(1, "</partMeta>");
    }
    x.Line(1, "<contentSet>");
    char frameRate[32];
    // Five significant digits without trailing zeros: 30000/1001 becomes 29.97 and 25 stays 25.
    std::snprintf(frameRate, sizeof(frameRate), "%.5g", RateValue(rate));
    // The duration counts frames, so it gives a time only together with videoframerate: 250 at 25
    // is 10 seconds.
    x.Line(2, "<remoteContent contentid=\"video\" href=\"tgedit:clip/" + x.Attribute(clip.guid, "clip GUID") +
                  "\" duration=\"" + std::to_string(clip.lengthFrames) +
                  "\" durationunit=\"editUnit\" videoframerate=\"" + frameRate + "\"/>");
    x.Line(1, "</contentSet>");
    x.Line(0, "</newsItem>");
    // Moving the builder's string out spares a copy of a long document; nothing may be added
    // through x after this.
    result.text = std::move(x.Text());
    return result;
}

}  // namespace workstation::exchange
