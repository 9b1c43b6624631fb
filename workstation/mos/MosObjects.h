#pragma once
// A clip of the library as a MOS object: its GUID, slug, type, exact length as a time base and a
// frame count, revision, status, a one-line abstract, its media and proxy, and the shot log in
// mosExternalMetadata under kShotLogSchema.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "workstation/library/LibraryStore.h"

namespace workstation::mos {

inline constexpr const char* kShotLogSchema = "urn:tonggao:mos:shot-log:1";

enum class ObjectStatus { newObject, updated, deleted };
const char* ObjectStatusText(ObjectStatus status);  // NEW, UPDATED, DELETED

// objTB as MOS writes it: 25, 30, 24, 50, and 29.97 and 59.94 for the drop-frame families.
// Empty for a value that is no standard.
std::string ObjectTimeBase(std::uint32_t standard);

struct ObjectSource {
    library::ClipInfo clip;
    library::ClipAttributes attributes;  // the story copy and the log; empty for a deleted clip
    std::string proxyPath;               // empty when the clip has no proxy
};

// <mosObj>...</mosObj>
std::string MosObjectXml(const ObjectSource& source, ObjectStatus status);

}  // namespace workstation::mos

namespace workstation::mos {

// Where a clip's proxy is, for objProxyPath; empty when it has none.
using ProxyPathOf = std::function<std::string(const library::ClipInfo&)>;

// The clip as the library holds it now; nullopt when it is gone.
std::optional<ObjectSource> ReadObjectSource(const library::LibraryStore& library, const std::string& guid,
                                             const ProxyPathOf& proxyPathOf);

// The status a listing gives a clip: NEW until its first save, UPDATED after.
ObjectStatus ListedStatus(const library::ClipInfo& clip);

}  // namespace workstation::mos
