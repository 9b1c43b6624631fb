#pragma once
// The library's clips for the desk's clip list, read on the server's threads through the
// process's one library connection. Each request reads only the page it asks for (and the
// count) from the store, so a library of a million clips never sits whole in memory and a
// change costs no more than the next page read after it.

#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskBackend.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace workstation::server {

class DeskClipList {
public:
    // Borrows the library, which must outlive the list.
    explicit DeskClipList(const library::LibraryStore& library);

    // {"clips":[{"guid","name","length","lengthText","standard","channels","classes"}]}, without the
    // running orders' notes
    nlohmann::json Clips();
    // {"clips":[...],"total":N,"offset":N}: the clips from the query's offset, at most its limit,
    // each with what the running orders say of it (DeskClipNotes.h); for a query naming clips,
    // {"clips":[...],"total":N} with the rows of those of them the library holds.
    std::shared_ptr<const std::string> Text(const DeskClipsQuery& query);

    static nlohmann::json ClipJson(const library::ClipInfo& clip);

private:
    const library::LibraryStore& m_library;
};

}  // namespace workstation::server
