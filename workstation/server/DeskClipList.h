#pragma once
// The library's clips for the desk's clip list, read on the server's threads through the
// process's one library connection. The list is kept as JSON text and read again only when
// the library changed, so that a request costs no more than sending it; a page of the list is
// cut from that text.

#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"

#include <cstddef>
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace workstation::server {

class DeskClipList {
public:
    // Borrows the library, which must outlive the list.
    explicit DeskClipList(const library::LibraryStore& library);

    // {"clips":[{"guid","name","length","lengthText","standard","channels","classes"}]}, without the
    // running orders' notes
    nlohmann::json Clips();
    // {"clips":[...],"total":N,"offset":N}: the clips from the query's offset, at most its limit,
    // each with what the running orders say of it (DeskClipNotes.h).
    std::shared_ptr<const std::string> Text(const DeskClipsQuery& query);

    static nlohmann::json ClipJson(const library::ClipInfo& clip);

private:
    struct Cache {
        std::string mark;  // the library's change mark when it was read
        std::shared_ptr<const std::string> whole;
        std::vector<std::size_t> rowEnds;  // where each clip's object ends in whole
        std::size_t rowsStart = 0;
    };
    std::shared_ptr<const Cache> Current();

    const library::LibraryStore& m_library;
    std::mutex m_mutex;
    std::shared_ptr<const Cache> m_cache;
};

}  // namespace workstation::server
