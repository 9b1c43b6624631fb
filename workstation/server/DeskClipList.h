#pragma once
// The library's clips for the desk's clip list, read on the server's threads through the
// process's one library connection.

#include "workstation/library/LibraryStore.h"

#include <nlohmann/json.hpp>


namespace workstation {

class DeskClipList {
public:
    // Borrows the library, which must outlive the list.
    explicit DeskClipList(const LibraryStore& library);

    // {"clips":[{"guid","name","length","lengthText","standard","channels","classes"}]}
    nlohmann::json Clips();

    static nlohmann::json ClipJson(const ClipInfo& clip);

private:
    const LibraryStore& m_library;
};

}  // namespace workstation
