#pragma once
// The running orders in the library (the mos_* tables of both stores), and the work of the
// running-order messages on them. Every message is one transaction: a running order is in the
// library whole or not at all, even when the device is killed halfway through a roCreate.
//
// roStorySend fills the empty story fields of each clip the story's items name, as a save under
// the library's rules (the clip's right to update, a revision, the history): the story's slug
// the title, its text the event (what happened), the running order's slug the column. A field
// a journalist has filled is kept, and the roAck says which and how the story differs.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"
#include "workstation/mos/MosResponder.h"
#include "workstation/mos/MosRundowns.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

// One use of a clip by an item of a running order.
struct ClipUse {
    std::string roId;
    std::string roSlug;
    std::string storyId;
    std::string storySlug;
    std::string itemId;
    std::optional<std::int64_t> edStart;
    std::optional<std::int64_t> edDur;
};

// A story field that a story sent found already filled in a clip and kept: the clip's text
// beside the story's.
struct KeptStoryField {
    std::string roId;
    std::string roSlug;
    std::string storyId;
    std::string storySlug;
    std::string field;  // title, what or column
    std::string clipText;
    std::string storyText;
    std::int64_t sentMs = 0;
};

// What the running orders say of one clip, for the desk.
struct ClipRundownNotes {
    std::vector<ClipUse> uses;
    std::vector<KeptStoryField> kept;
};

class MosRundownStore final : public MosRundownWork {
public:
    // mosId: this device's; items of other devices name no clip of this library.
    MosRundownStore(library::LibraryStore& library, std::string mosId);
    ~MosRundownStore() override;

    std::string Apply(const MosElement& message) override;
    std::string Describe(const MosElement& message) override;

    std::optional<Rundown> Read(const std::string& roId) const;
    std::vector<ClipUse> UsesOf(const std::string& clipGuid) const;

    // Every clip's uses and kept story fields, by canonical GUID, read at once; clips that no
    // running order names are left out. Only reads, so a desk may call it on its library.
    static std::map<std::string, ClipRundownNotes> ReadNotes(const library::LibraryStore& library);

    class Tables;

private:
    std::string StorySend(const MosElement& message);
    void RememberKept(const std::string& guid, const std::string& roId, const std::string& roSlug,
                      const std::string& storyId, const std::string& storySlug, std::vector<KeptStoryField> kept);

    library::LibraryStore& m_library;
    std::string m_mosId;
    std::unique_ptr<Tables> m_tables;
};

}  // namespace workstation::mos
