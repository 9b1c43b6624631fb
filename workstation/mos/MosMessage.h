#pragma once
// The envelope of every MOS message: <mos><mosID/><ncsID/><messageID/> and one element that is
// the message itself. The device is mosID, the newsroom system ncsID; some NCS libraries write
// the two the other way round, so either order is taken for the known pair and nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workstation/mos/MosXml.h"

namespace workstation::mos {

struct MosIdentity {
    std::string mosId;  // this device
    std::string ncsId;  // the newsroom system it serves
};

struct MosEnvelope {
    std::string mosId;
    std::string ncsId;
    std::string messageId;  // as sent; empty when the message has none
    // The elements after the header, within the parsed root: the message and any extension.
    std::vector<const MosElement*> elements;
};

// The envelope of a parsed message; error set (and no body) when it is not one.
std::optional<MosEnvelope> ReadEnvelope(const MosElement& root, std::string& error);

// Whether the envelope names this device and its NCS, in either order.
bool IsKnownPair(const MosEnvelope& envelope, const MosIdentity& identity);

// The envelope's opening, up to and with its messageID, as UTF-8: what a message sent in parts
// starts with.
std::string MosMessageHead(const MosIdentity& identity, std::string_view messageId);
inline constexpr std::string_view kMosMessageTail = "</mos>";

// A whole message: the envelope around a body written by a MosXmlWriter.
std::u16string MosMessageText(const MosIdentity& identity, std::string_view messageId, std::string_view body);

enum class AckStatus { ack, nack };

// <mosAck>: the object, its revision, ACK or NACK and why.
std::string MosAckBody(std::string_view objId, std::int64_t revision, AckStatus status, std::string_view description);
// <roAck>: the running order and its status (OK, or NACK and the reason).
std::string RoAckBody(std::string_view roId, std::string_view status);

// MOS time text of a wall-clock time, in UTC: 2024-06-12T09:00:00,000Z.
std::string MosTime(std::int64_t epochMs);

}  // namespace workstation::mos
