#pragma once
// The mosListAll of a whole library as the wire bytes of one message, given a part at a time:
// the envelope's head, then a few hundred objects per part, then the close. A listing of a large
// library is thus never held whole, in any of its forms; only the clips' GUIDs are kept while it
// is given.

#include <cstddef>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"

namespace workstation::mos {

class MosListAllParts {
public:
    static constexpr std::size_t kObjectsPerPart = 256;

    MosListAllParts(const library::LibraryStore& library, MosIdentity identity, std::string messageId,
                    ProxyPathOf proxyPathOf, std::size_t objectsPerPart = kObjectsPerPart);

    // The next part, UTF-16BE. The first reads the library's list of clips and throws when that
    // fails, before anything is given; a clip that cannot be read later is left out and counted.
    std::string Next();
    bool Done() const { return m_stage == Stage::done; }

    // The clips left out because reading them failed, and the first reason.
    std::size_t Unreadable() const { return m_unreadable; }
    const std::string& FirstFailure() const { return m_firstFailure; }

private:
    enum class Stage { head, objects, done };

    // The next objects after text; the close too once they are all there.
    std::string Objects(std::string text);

    const library::LibraryStore& m_library;
    MosIdentity m_identity;
    std::string m_messageId;
    ProxyPathOf m_proxyPathOf;
    std::size_t m_objectsPerPart;
    Stage m_stage = Stage::head;
    std::vector<std::string> m_guids;
    std::size_t m_next = 0;
    std::size_t m_unreadable = 0;
    std::string m_firstFailure;
};

}  // namespace workstation::mos
