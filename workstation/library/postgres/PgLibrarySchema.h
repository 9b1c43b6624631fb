#pragma once

// The media library's tables on a PostgreSQL server, and the version table
// that tells a library database from any other: one row naming the
// application and the schema version.
//
// The tables live in the connection's current schema (the first of its
// search_path, "public" by default). An empty schema becomes a library; a
// schema with tables but no version table belongs to another program and is
// refused; a library of an older version is brought up to this one, each
// step in the same transaction as the version it sets; a newer one is
// refused. Refusals change nothing.
//
// Edit locks are leases: clip_lock holds the holder (workstation, process,
// user), taken_at and expires_at by the server's clock, and a fencing token
// drawn from the sequence lease_token, which grows with every grant.
// lock_break records each lock broken by hand: whose, by whom and when.
// Triggers tell every listener of a change (kPgLibraryChannel).
// media_job (version 3) holds the media jobs of clips with a media file; mos_running_order,
// mos_story and mos_item (version 4) the newsroom system's running orders that use the clips;
// version 5 gives clips the start timecode and reel name of their media file, and
// mos_story_kept (version 6) holds the story fields a story sent found filled and kept.

#include <cstdint>
#include <functional>

namespace workstation::library {

class PgConnection;

inline constexpr const char* kPgLibraryApplication = "TongGao media library";
inline constexpr std::int32_t kPgLibrarySchemaVersion = 8;
// The channel on which the library tells its workstations of each change.
inline constexpr const char* kPgLibraryChannel = "tgedit_library";

// Makes sure the connection's schema is a library of this version, creating
// it when the schema is empty and bMayCreate; fillNew runs in the creating
// transaction (to add the first clips). True when this call created the
// library. Throws LibraryError.
bool PreparePgLibrarySchema(PgConnection& connection, bool bMayCreate = true,
                            const std::function<void()>& fillNew = {});

}  // namespace workstation::library
