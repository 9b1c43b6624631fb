#pragma once
// The library's clips for the desk's clip list, read on the server's threads through a
// connection of their own (a MediaLibrary connection is not shared between threads).

#include "workstation/library/MediaLibrary.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

namespace workstation {

class DeskClipList {
public:
    // Opens an existing library; throws MediaLibraryError.
    explicit DeskClipList(const std::filesystem::path& library);

    // {"clips":[{"guid","name","length","lengthText","standard","channels","classes"}]}
    nlohmann::json Clips();

    static nlohmann::json ClipJson(const ClipInfo& clip);

private:
    std::mutex m_mutex;
    MediaLibrary m_library;
};

}  // namespace workstation
