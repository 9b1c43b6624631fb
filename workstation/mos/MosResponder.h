#pragma once
// The answer to each message the NCS sends the device: the parsing, the check of the header's
// IDs, and the message's own work. Every message is answered: with its reply, mosAck or roAck
// and the status, or a NACK that says why (malformed, a document type, unknown IDs, an unknown
// object, not supported).

#include <cstdint>
#include <string>
#include <string_view>

#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

enum class MosPort { lower, upper, query };
const char* MosPortName(MosPort port);

// What a message asks of the device besides its reply.
struct MosAnswer {
    std::u16string reply;  // empty: the message was itself an answer
    bool listAll = false;  // send every object, in one mosListAll or (pause > 0) one by one
    int pauseSeconds = 0;
};

// Work of the running-order profiles, done by the store of rundowns (profiles 2 and 4); the
// responder parses, checks and answers around it.
class MosRundownWork {
public:
    virtual ~MosRundownWork() = default;
    // The roAck body for a running-order message; message is the element (roCreate, ...).
    virtual std::string Apply(const MosElement& message) = 0;
    // The reply body of roReq or roReqAll.
    virtual std::string Describe(const MosElement& message) = 0;
};

class MosResponder {
public:
    MosResponder(const library::LibraryStore& library, MosIdentity identity, ProxyPathOf proxyPathOf,
                 MosRundownWork* rundowns = nullptr);

    MosAnswer Answer(std::u16string_view message, MosPort port);

    // The reply to a message that cannot be read at all (too long, say).
    std::u16string Refusal(std::string_view why) const;

    // <listMachInfo>, true to what the device does.
    std::string MachineInfo() const;

private:
    MosAnswer Nack(std::string_view messageId, std::string_view objId, std::string_view why) const;
    MosAnswer Reply(std::string_view messageId, const std::string& body) const;

    const library::LibraryStore& m_library;
    MosIdentity m_identity;
    ProxyPathOf m_proxyPathOf;
    MosRundownWork* m_rundowns;
    std::int64_t m_startedMs;
};

// Wall-clock milliseconds since 1970.
std::int64_t NowMs();

}  // namespace workstation::mos
