/*
 * Turns one message from the NCS into the device's answer. Answer parses the text, reads the
 * envelope, checks the ID pair, picks the element to act on and then works by its name; a failure
 * at any of these steps ends in a NACK. Object requests are served from the library, and
 * running-order messages are handed to the MosRundownWork given at construction. The replies go
 * through MosMessageText, which wraps a body in this device's identity.
 */
#include "workstation/mos/MosResponder.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

namespace {

constexpr std::array kRundownMessages = {"roCreate",          "roReplace",    "roDelete",   "roElementAction",
                                         "roMetadataReplace", "roReadyToAir", "roStorySend"};
constexpr std::array kRundownQueries = {"roReq", "roReqAll"};
// Answers of the NCS to what the device sent: nothing to answer back.
constexpr std::array kAnswers = {"mosAck", "roAck", "listMachInfo"};

template <std::size_t N>
bool IsOneOf(const std::array<const char*, N>& names, std::string_view name)
{
    for (const char* known : names)
        if (name == known)
            return true;
    return false;
}

// Running-order names count as known even with no rundown store attached; Answer then refuses them
// by their own name.
bool IsKnown(std::string_view name)
{
    return name == "heartbeat" || name == "reqMachInfo" || name == "mosReqObj" || name == "mosReqAll" ||
           IsOneOf(kRundownMessages, name) || IsOneOf(kRundownQueries, name) || IsOneOf(kAnswers, name);
}

std::string HeartbeatBody()
{
    MosXmlWriter xml;
    return xml.Open("heartbeat").Element("time", MosTime(NowMs())).Close("heartbeat").Take();
}

}  // namespace

const char* MosPortName(MosPort port)
{
    switch (port) {
    case MosPort::lower: return "lower";
    case MosPort::upper: return "upper";
    case MosPort::query: return "query";
    }
    // Reached only by a value outside the enum, since the switch names every enumerator.
    return "lower";
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The library and the rundowns are held, not owned, so both must outlive the responder. Null
// rundowns means a device without running orders. The start time taken here is what MachineInfo
// reports as DOM and opTime.
MosResponder::MosResponder(const library::LibraryStore& library, MosIdentity identity, ProxyPathOf proxyPathOf,
                           MosRundownWork* rundowns)
    : m_library(library),
      m_identity(std::move(identity)),
      m_proxyPathOf(std::move(proxyPathOf)),
      m_rundowns(rundowns),
      m_startedMs(NowMs())
{
}

MosAnswer MosResponder::Reply(std::string_view messageId, const std::string& body) const
{
    MosAnswer answer;
    answer.reply = MosMessageText(m_identity, messageId, body);
    return answer;
}

MosAnswer MosResponder::Nack(std::string_view messageId, std::string_view objId, std::string_view why) const
{
    return Reply(messageId, MosAckBody(objId, 0, AckStatus::nack, why));
}

// The message ID is empty because none could be read from the message.
std::u16string MosResponder::Refusal(std::string_view why) const
{
    return MosMessageText(m_identity, "", MosAckBody("", 0, AckStatus::nack, why));
}

MosAnswer MosResponder::Answer(std::u16string_view message, MosPort port)
{
    const MosParsed parsed = ParseMosXml(message);
    if (!parsed.ok)
        return Nack("", "", (parsed.declaresDoctype ? "refused: " : "malformed message: ") + parsed.error);
    std::string error;
    const auto envelope = ReadEnvelope(parsed.root, error);
    if (!envelope)
        return Nack("", "", "malformed message: " + error);
    const std::string& id = envelope->messageId;
    if (!IsKnownPair(*envelope, m_identity))
        return Nack(id, "",
                    "unknown mosID/ncsID pair \"" + envelope->mosId + "\"/\"" + envelope->ncsId +
                        "\": this device is \"" + m_identity.mosId + "\" for \"" + m_identity.ncsId + "\"");
    // Extensions the device does not know are skipped: the first element it knows is the message.
    const MosElement* body = nullptr;
    for (const MosElement* element : envelope->elements)
        if (IsKnown(element->name)) {
            body = element;
            break;
        }
    if (!body)
        return Nack(id, "", "not supported: <" + envelope->elements.front()->name + ">");
    const std::string& name = body->name;

    // The empty reply tells the caller to send nothing; answering an acknowledgement would draw
    // out the exchange without end.
    if (IsOneOf(kAnswers, name))
        return {};
    if (name == "heartbeat")
        return Reply(id, HeartbeatBody());
    if (name == "reqMachInfo")
        return Reply(id, MachineInfo());
    if (name == "mosReqObj") {
        const std::string objId = body->ChildText("objID");
        const auto source = ReadObjectSource(m_library, objId, m_proxyPathOf);
        if (!source)
            return Nack(id, objId, "unknown object \"" + objId + "\"");
        return Reply(id, MosObjectXml(*source, ListedStatus(source->clip)));
    }
    if (name == "mosReqAll") {
        // The acknowledgement is built before the pause is checked; a bad pause returns a NACK
        // instead, and listAll is dropped with this answer.
        MosAnswer answer = Reply(id, MosAckBody("", 0, AckStatus::ack, ""));
        answer.listAll = true;
        const std::string pause = body->ChildText("pause");
        // Empty text leaves 0, which asks for a single mosListAll. "12" runs 0, 1, 12. The size
        // test comes before the next digit is added, so a long run of digits is refused before the
        // int can overflow.
        int seconds = 0;
        for (const char c : pause) {
            if (c < '0' || c > '9' || seconds > 3600) {
                seconds = -1;
                break;
            }
            seconds = seconds * 10 + (c - '0');
        }
        if (seconds < 0)
            return Nack(id, "", "malformed message: <pause> is not a number of seconds");
        answer.pauseSeconds = seconds;
        return answer;
    }
    // Only running-order messages and queries get this far, as every other known name has returned
    // above.
    if (!m_rundowns)
        return Nack(id, "", "not supported: <" + name + ">");
    // Refused with a roAck and not a mosAck, so the NCS gets its roID back. The query port is let
    // through like the upper one.
    if (port == MosPort::lower && (IsOneOf(kRundownMessages, name) || IsOneOf(kRundownQueries, name)))
        return Reply(id, RoAckBody(body->ChildText("roID"), "NACK: running-order messages go to the upper port"));
    if (IsOneOf(kRundownQueries, name))
        return Reply(id, m_rundowns->Describe(*body));
    return Reply(id, m_rundowns->Apply(*body));
}

std::string MosResponder::MachineInfo() const
{
    MosXmlWriter xml;
    xml.Open("listMachInfo");
    xml.Element("manufacturer", "TongGao").Element("model", "tgedit MOS device").Element("hwRev", "0");
    xml.Element("swRev", "1.0").Element("DOM", MosTime(m_startedMs)).Element("SN", m_identity.mosId);
    xml.Element("ID", m_identity.mosId).Element("time", MosTime(NowMs())).Element("opTime", MosTime(m_startedMs));
    xml.Element("mosRev", "2.8.5");
    xml.Raw("<supportedProfiles deviceType=\"MOS\">");
    for (int profile = 0; profile < 8; ++profile) {
        // Profiles 2 and 4 are claimed only with a rundown store: 0, 1, 2 and 4 say YES with one,
        // 0 and 1 alone without.
        const bool yes = profile == 0 || profile == 1 || (m_rundowns && (profile == 2 || profile == 4));
        xml.Raw("<mosProfile number=\"" + std::to_string(profile) + "\">").Text(yes ? "YES" : "NO").Close("mosProfile");
    }
    xml.Close("supportedProfiles");
    return xml.Close("listMachInfo").Take();
}

}  // namespace workstation::mos
