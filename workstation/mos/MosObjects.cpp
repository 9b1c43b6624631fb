/*
 * Turns one clip of the library into a mosObj element. ReadObjectSource gathers the clip's record,
 * attributes and proxy path into an ObjectSource, and MosObjectXml writes that out with the status
 * its caller gives, for a listing the one from ListedStatus. A deleted object keeps its identity
 * and times but loses its abstract, paths and shot log.
 */
#include "workstation/mos/MosObjects.h"

#include "host/IKXClipStore.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace workstation::mos {

namespace {

constexpr const char* kDevice = "tgedit";

// A video class rules this out whatever the sound. Without one, either the audio class or a
// channel count above 0 is enough; a clip with none of these is not sound only and is listed as
// VIDEO.
bool IsSoundOnly(const library::ClipInfo& clip)
{
    return (clip.mediaClasses & NLE_KXIMPORTCLASS::KXCLIP_CLASS_VIDEO) == 0 &&
           ((clip.mediaClasses & NLE_KXIMPORTCLASS::KXCLIP_CLASS_AUDIO) != 0 || clip.audioChannels > 0);
}

std::string FileUrl(const std::string& path)
{
    std::string url = "file://";
    for (const char c : path) {
        // Taken as unsigned so that bytes of multi-byte UTF-8 characters compare as 0x80 and above
        // and print as two hex digits, not as a sign-extended negative.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || c == '%' || c == '#' || c == '?' || byte >= 0x7F) {
            // Room for the percent sign, two hex digits and the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            url += escaped;
        } else {
            url.push_back(c);
        }
    }
    return url;
}

std::string Abstract(const library::ClipInfo& clip, const library::ClipDocuments& documents)
{
    const std::size_t entries = documents.log.size();
    return library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames) + " · " +
           library::VideoStandardName(clip.videoStandard) + " · " + std::to_string(entries) +
           (entries == 1 ? " entry" : " entries");
}

// Each entry gives its in and out points both as text and as frame counts. An empty log still
// yields a shotLog, holding just the standard.
void WriteShotLog(MosXmlWriter& xml, const library::ClipInfo& clip, const library::ClipDocuments& documents)
{
    xml.Open("mosExternalMetadata").Element("mosScope", "OBJECT").Element("mosSchema", kShotLogSchema);
    xml.Open("mosPayload").Open("shotLog");
    xml.Element("standard", library::VideoStandardName(clip.videoStandard));
    for (const library::LogLine& line : documents.log) {
        xml.Open("entry");
        xml.Element("in", line.inText).Element("inFrames", std::to_string(line.inFrames));
        xml.Element("out", line.outText).Element("outFrames", std::to_string(line.outFrames));
        xml.Element("soundBite", line.soundBite).Element("note", line.logNote);
        xml.Close("entry");
    }
    xml.Close("shotLog").Close("mosPayload").Close("mosExternalMetadata");
}

}  // namespace

const char* ObjectStatusText(ObjectStatus status)
{
    switch (status) {
    case ObjectStatus::newObject: return "NEW";
    case ObjectStatus::updated: return "UPDATED";
    case ObjectStatus::deleted: return "DELETED";
    }
    // Reached only by a value outside the enumerators.
    return "UPDATED";
}

std::string ObjectTimeBase(std::uint32_t standard)
{
    const auto rate = exchange::FrameRateOf(standard);
    // A standard without a known frame rate gives empty text, and objTB is then written empty.
    if (!rate)
        return {};
    // Drop-frame rates are held by their nominal count, so 60 is written as 59.94 and any other as
    // 29.97; without drop, 25 stays 25.
    if (rate->drop)
        return rate->fps == 60 ? "59.94" : "29.97";
    return std::to_string(rate->fps);
}

std::string MosObjectXml(const ObjectSource& source, ObjectStatus status)
{
    const library::ClipInfo& clip = source.clip;
    const library::ClipDocuments documents = library::ReadClipDocuments(source.attributes, clip.videoStandard);
    // The title from the clip's documents is preferred; the clip's own name steps in when they
    // cannot be read or the title is empty.
    std::string slug = documents.tongGaoReadable ? documents.tongGao.strTongGaoTitle.ToUtf8() : std::string();
    if (slug.empty())
        slug = clip.name;
    const std::string changed = MosTime(clip.modifiedMs);

    MosXmlWriter xml;
    xml.Open("mosObj").Element("objID", clip.guid).Element("objSlug", slug);
    if (status != ObjectStatus::deleted)
        xml.Element("mosAbstract", Abstract(clip, documents));
    xml.Element("objType", IsSoundOnly(clip) ? "AUDIO" : "VIDEO");
    xml.Element("objTB", ObjectTimeBase(clip.videoStandard));
    xml.Element("objRev", std::to_string(clip.revision));
    xml.Element("objDur", std::to_string(clip.lengthFrames));
    xml.Element("status", ObjectStatusText(status));
    // READY depends on the media file alone: a clip with just a proxy has its proxy path listed
    // below but is still NOT READY.
    xml.Element("objAir", status != ObjectStatus::deleted && !clip.mediaFile.empty() ? "READY" : "NOT READY");
    // The outer test keeps an empty objPaths from being written when there is neither file nor
    // proxy.
    if (status != ObjectStatus::deleted && (!clip.mediaFile.empty() || !source.proxyPath.empty())) {
        xml.Open("objPaths");
        // The start tag carries an attribute, so it goes in through Raw; the Close that follows
        // must name the same element.
        if (!clip.mediaFile.empty())
            xml.Raw("<objPath techDescription=\"media file\">").Text(FileUrl(clip.mediaFile)).Close("objPath");
        if (!source.proxyPath.empty())
            xml.Raw("<objProxyPath techDescription=\"proxy, H.264 in MP4\">")
                .Text(FileUrl(source.proxyPath))
                .Close("objProxyPath");
        xml.Close("objPaths");
    }
    // The library keeps no time of making in the clip's record: the last change stands for it.
    xml.Element("createdBy", kDevice).Element("created", changed);
    xml.Element("changedBy", kDevice).Element("changed", changed);
    // Written even when the documents cannot be read, with empty text.
    xml.Element("description", documents.tongGaoReadable ? documents.tongGao.strWhat.ToUtf8() : std::string());
    if (status != ObjectStatus::deleted)
        WriteShotLog(xml, clip, documents);
    return xml.Close("mosObj").Take();
}

}  // namespace workstation::mos

namespace workstation::mos {

// Gives nullopt when the library has no clip of this GUID, which MosListAllParts takes as a clip
// to skip. Exceptions from the library pass through to the caller.
std::optional<ObjectSource> ReadObjectSource(const library::LibraryStore& library, const std::string& guid,
                                             const ProxyPathOf& proxyPathOf)
{
    auto record = library.ReadClip(guid);
    if (!record)
        return std::nullopt;
    ObjectSource source;
    source.clip = std::move(record->info);
    // Attributes are keyed here, so a key that came twice would keep its later value.
    for (library::ClipAttribute& attribute : record->attributes)
        source.attributes[attribute.key] = std::move(attribute.value);
    // Must follow the move into source.clip, which it is given. Without a proxyPathOf the path is
    // not filled in, and MosObjectXml leaves out objProxyPath.
    if (proxyPathOf)
        source.proxyPath = proxyPathOf(source.clip);
    return source;
}

// Revision 0 is listed as NEW, any other as UPDATED; DELETED never comes from here, so a caller
// reporting a removal must pass it itself.
ObjectStatus ListedStatus(const library::ClipInfo& clip)
{
    return clip.revision == 0 ? ObjectStatus::newObject : ObjectStatus::updated;
}

}  // namespace workstation::mos
