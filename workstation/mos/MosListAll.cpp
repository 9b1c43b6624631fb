/*
 * Writes a library's listing as one message, handed out by calling Next until Done. The first call
 * fetches the clip list and writes the head; m_next then marks how far the objects have come, and
 * the part that reaches the last GUID adds the closing tags.
 */
#include "workstation/mos/MosListAll.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "platform/CString.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosObjects.h"

namespace workstation::mos {

// The library is held by reference and must outlive this object. A part size of 0 is raised to 1,
// or m_next would never advance.
MosListAllParts::MosListAllParts(const library::LibraryStore& library, MosIdentity identity, std::string messageId,
                                 ProxyPathOf proxyPathOf, std::size_t objectsPerPart)
    : m_library(library),
      m_identity(std::move(identity)),
      m_messageId(std::move(messageId)),
      m_proxyPathOf(std::move(proxyPathOf)),
      m_objectsPerPart(std::max<std::size_t>(objectsPerPart, 1))
{
}

std::string MosListAllParts::Next()
{
    switch (m_stage) {
    case Stage::head: {
        for (library::ClipInfo& clip : m_library.ListClips())
            m_guids.push_back(std::move(clip.guid));
        // Set only once the list is read, so a throw from ListClips leaves the stage at head.
        m_stage = Stage::objects;
        // The head goes with the first objects, so a small library's listing is one write.
        return Objects(MosMessageHead(m_identity, m_messageId) + "<mosListAll>");
    }
    case Stage::objects: return Objects({});
    case Stage::done: break;
    }
    return {};
}

std::string MosListAllParts::Objects(std::string text)
{
    // With 600 clips and 256 to a part, the parts hold 256, 256 and 88.
    const std::size_t end = std::min(m_guids.size(), m_next + m_objectsPerPart);
    for (; m_next < end; ++m_next) {
        try {
            // A clip gone since the list was read gives no source and is skipped without being
            // counted as unreadable.
            if (const auto source = ReadObjectSource(m_library, m_guids[m_next], m_proxyPathOf))
                text += MosObjectXml(*source, ListedStatus(source->clip));
        } catch (const std::exception& e) {
            if (m_unreadable++ == 0)
                m_firstFailure = e.what();
        }
    }
    if (m_next == m_guids.size()) {
        text += "</mosListAll>";
        text += kMosMessageTail;
        m_stage = Stage::done;
        m_guids = {};
    }
    return Utf16BeBytes(Utf8ToUtf16(text));
}

}  // namespace workstation::mos
