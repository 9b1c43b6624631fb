/*
 * Shows and brings back earlier revisions of a clip and reports on the condition of the library
 * file. History and restore first turn the user's clip argument into a clip, then work by its
 * guid. Restore fetches the old attributes, takes the clip's lock, writes them as a new save and
 * gives the lock back, in that order. Results go to the output stream and refusals to the error
 * stream.
 */
#include "workstation/cli/TgEditHistoryCommands.h"

#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"

#include <cstdint>
#include <ctime>
#include <ostream>
#include <string>

namespace workstation::cli {

namespace {

std::string AttributeName(const std::string& key)
{
    if (key == library::kBasicInfoAttributeKey)
        return "TongGao information";
    if (key == library::kLogAttributeKey)
        return "log";
    // A key without a special name is shown as it is stored, so new attributes still appear in the
    // history.
    return key;
}

std::string LocalTime(std::int64_t ms)
{
    // The stored time counts milliseconds since the Unix epoch; the division drops the fraction,
    // so 1999 ms becomes second 1.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The formatted time takes 19 characters and a terminating null for a four-digit year, so 32
    // bytes leave room.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

int RunHistoryCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err)
{
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    // This is a second lookup after FindClip, so its empty result needs its own message.
    const auto history = library.ReadHistory(clip->guid);
    if (!history) {
        err << "tgedit: no clip " << clip->guid << "\n";
        return 1;
    }
    out << clip->name << " (" << clip->guid << "), revision " << history->revision << "\n";
    for (const library::ClipSave& save : history->saves) {
        out << "  revision " << save.revision << "  " << LocalTime(save.savedMs) << "  ";
        // Saves of a library older than this record of who saved name nobody.
        if (!save.savedBy.empty())
            out << "saved by " << save.savedBy << "  ";
        out << "changed ";
        for (std::size_t i = 0; i < save.changedKeys.size(); ++i)
            out << (i ? ", " : "") << AttributeName(save.changedKeys[i]);
        out << "\n";
    }
    if (history->saves.empty())
        out << "  no saves kept\n";
    // A range is printed only when there is one: "revision 3 to 7", but just "revision 7" when the
    // oldest restorable revision is the current one.
    out << "restorable: revision " << history->oldestRestorable;
    if (history->oldestRestorable != history->revision)
        out << " to " << history->revision;
    out << "\n";
    for (const library::LockBreak& broken : library.ReadLockBreaks(clip->guid))
        out << "lock broken " << LocalTime(broken.brokenMs) << ": the lock of " << broken.holder << " by "
            << broken.brokenBy << "\n";
    return 0;
}

int RunRestoreCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err)
{
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    // The old attributes are fetched before the lock is taken, so a revision that is out of reach
    // never holds up another user.
    const auto attributes = library.AttributesAt(clip->guid, options.version);
    if (!attributes) {
        const auto history = library.ReadHistory(clip->guid);
        err << "tgedit: revision " << options.version << " of \"" << clip->name << "\" cannot be brought back";
        if (history)
            err << "; restorable are revisions " << history->oldestRestorable << " to " << history->revision;
        err << "\n";
        return 1;
    }
    // The lock and the save below are both given the revision that FindClip returned, which ties
    // them to the same state of the clip.
    const library::LockResult lock = library.AcquireLock(clip->guid, clip->revision);
    if (!lock) {
        err << "tgedit: cannot take the right to update \"" << clip->name << "\": " << lock.message << "\n";
        return 1;
    }
    const library::SaveResult saved = library.ReplaceAttributes(clip->guid, *attributes, clip->revision);
    // The lock is given back before the result is looked at, so a refused save does not leave the
    // clip locked.
    library.ReleaseLock(clip->guid);
    if (!saved) {
        err << "tgedit: " << saved.message << "\n";
        return 1;
    }
    // Restoring does not wind the count back: the old contents become the newest save, under the
    // revision number that the save returned.
    out << "restored \"" << clip->name << "\" to revision " << options.version << " as revision " << saved.revision
        << "\n";
    return 0;
}

int RunCheckCommand(const library::LibraryStore& library, std::ostream& out, std::ostream& err)
{
    // An empty verdict means that this kind of store has no such check. Otherwise the text is
    // exactly "ok" or describes the damage.
    const auto verdict = library.CheckIntegrity();
    if (!verdict) {
        err << "tgedit: check works on a library file; " << library.Path().string() << " is a " << library.StoreName()
            << " library\n";
        return 1;
    }
    if (*verdict == "ok") {
        out << library.Path().string() << ": ok\n";
        return 0;
    }
    err << "tgedit: " << library.Path().string() << " is damaged: " << *verdict << "\n";
    return 1;
}

}  // namespace workstation::cli
