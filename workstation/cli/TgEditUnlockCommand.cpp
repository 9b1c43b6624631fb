/*
 * Reports who is editing a clip or, with force, breaks that editor's lock. The clip is looked up
 * first, and both paths then go by its guid, using the name just for messages. Without force the
 * lock stays as it is.
 */
#include "workstation/cli/TgEditUnlockCommand.h"

#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"

#include <ostream>

namespace workstation::cli {

namespace {

int NameTheHolder(const library::LibraryStore& library, const library::ClipInfo& clip, std::ostream& out,
                  std::ostream& err)
{
    const auto holder = library.LiveLockHolder(clip.guid);
    if (!holder) {
        out << "nobody holds the right to update \"" << clip.name << "\"\n";
        return 0;
    }
    err << "tgedit: \"" << clip.name << "\" is being edited on " << library::DescribeLockHolder(*holder)
        << "; tgedit unlock --force breaks the lock, and that editor's next save is refused\n";
    // A held clip gives 1 although the lookup worked, so the status tells it from a free clip,
    // which gives 0.
    return 1;
}

}  // namespace

int RunUnlockCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out, std::ostream& err)
{
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    if (!options.force)
        return NameTheHolder(library, *clip, out, err);
    const library::LockResult broken = library.BreakLock(clip->guid);
    if (!broken) {
        err << "tgedit: " << broken.message << "\n";
        return 1;
    }
    // Success and holder are separate answers: a break that succeeds without a holder found no
    // lock, and that too ends with 0.
    if (!broken.holder)
        out << "nobody held the right to update \"" << clip->name << "\"\n";
    else
        out << "broke the lock of " << library::DescribeLockHolder(*broken.holder) << " on \"" << clip->name << "\"\n";
    return 0;
}

}  // namespace workstation::cli
