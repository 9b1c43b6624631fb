/*
 * Reads and writes the envelope around a message. A parsed tree goes through ReadEnvelope, whose
 * result IsKnownPair can check against the configured names. For sending, MosMessageText puts a
 * body, such as one from MosAckBody or RoAckBody, between MosMessageHead and the tail, working in
 * UTF-8 until its last step.
 */
#include "workstation/mos/MosMessage.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CString.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

std::optional<MosEnvelope> ReadEnvelope(const MosElement& root, std::string& error)
{
    if (root.name != "mos") {
        error = "the message is <" + root.name + ">, not <mos>";
        return std::nullopt;
    }
    MosEnvelope envelope;
    bool hasMos = false;
    bool hasNcs = false;
    // The children may come in any order; when a header field is repeated, the last one wins.
    for (const MosElement& child : root.children) {
        if (child.name == "mosID") {
            envelope.mosId = child.Trimmed();
            hasMos = true;
        } else if (child.name == "ncsID") {
            envelope.ncsId = child.Trimmed();
            hasNcs = true;
        } else if (child.name == "messageID") {
            envelope.messageId = child.Trimmed();
        } else {
            // The pointer leads into root's children, so root must outlive the envelope and stay
            // unchanged.
            envelope.elements.push_back(&child);
        }
    }
    // Only presence is tested here: an empty mosID passes and is left for IsKnownPair to compare.
    if (!hasMos || !hasNcs) {
        error = "the message lacks its mosID or ncsID";
        return std::nullopt;
    }
    if (envelope.elements.empty()) {
        error = "the message holds no message element";
        return std::nullopt;
    }
    return envelope;
}

bool IsKnownPair(const MosEnvelope& envelope, const MosIdentity& identity)
{
    return (envelope.mosId == identity.mosId && envelope.ncsId == identity.ncsId) ||
           (envelope.mosId == identity.ncsId && envelope.ncsId == identity.mosId);
}

std::string MosMessageHead(const MosIdentity& identity, std::string_view messageId)
{
    MosXmlWriter xml;
    xml.Open("mos").Element("mosID", identity.mosId).Element("ncsID", identity.ncsId);
    if (!messageId.empty())
        xml.Element("messageID", messageId);
    // The mos element is still open at this point; kMosMessageTail closes it.
    return xml.Take();
}

std::u16string MosMessageText(const MosIdentity& identity, std::string_view messageId, std::string_view body)
{
    std::string text = MosMessageHead(identity, messageId);
    text.reserve(text.size() + body.size() + kMosMessageTail.size());
    // The body is added as it stands, with no escaping, so it must already be well-formed XML.
    text.append(body).append(kMosMessageTail);
    return Utf8ToUtf16(text);
}

std::string MosAckBody(std::string_view objId, std::int64_t revision, AckStatus status, std::string_view description)
{
    MosXmlWriter xml;
    xml.Open("mosAck").Element("objID", objId).Element("objRev", std::to_string(revision));
    xml.Element("status", status == AckStatus::ack ? "ACK" : "NACK");
    if (!description.empty())
        xml.Element("statusDescription", description);
    return xml.Close("mosAck").Take();
}

std::string RoAckBody(std::string_view roId, std::string_view status)
{
    MosXmlWriter xml;
    return xml.Open("roAck").Element("roID", roId).Element("roStatus", status).Close("roAck").Take();
}

std::string MosTime(std::int64_t epochMs)
{
    const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. 1718182800250 gives
    // 2024-06-12T09:00:00,250Z: the seconds come from the division, the 250 from the remainder.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d,%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(epochMs % 1000));
    return text;
}

}  // namespace workstation::mos
