/*
 * Turns a library clip into a ClipLog and adds new entries to the log string the clip stores.
 * Reading goes from ReadClipLog through ClipLogOf, with SavedMs supplying the time. Writing goes
 * through AppendToClipLog, which has the clip's edit lock while it reads, appends and saves.
 * Entries hold frame numbers in memory, but the stored string holds labels, four strings to an
 * entry: in, out, soundbite and note.
 */
#include "workstation/exchange/ClipExchange.h"

#include "host/KXResData.h"
#include "platform/CArray.h"
#include "platform/CString.h"
#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workstation::exchange {

namespace {

StoryCopy StoryOf(const library::ClipDocuments& documents)
{
    StoryCopy story;
    // Names must match exactly. Fields outside this chain are passed over, and a story member
    // whose field is absent keeps its initial value.
    for (const auto& [name, text] : library::TongGaoFieldTexts(documents.tongGao)) {
        if (name == "guidID")
            story.guid = text;
        else if (name == "odtCreateTime")
            story.created = text;
        else if (name == "strTongGaoTitle")
            story.title = text;
        else if (name == "strTongGaoID")
            story.taskId = text;
        else if (name == "strEditor")
            story.producer = text;
        else if (name == "strReporter")
            story.reporter = text;
        else if (name == "strBelongColumn")
            story.column = text;
        else if (name == "odtWhen")
            story.when = text;
        else if (name == "strWhere")
            story.where = text;
        else if (name == "strWho")
            story.who = text;
        else if (name == "strWhat")
            story.what = text;
        else if (name == "strWhy")
            story.why = text;
    }
    return story;
}

}  // namespace

ClipLog ClipLogOf(const library::ClipInfo& clip, const library::ClipDocuments& documents)
{
    ClipLog log;
    log.guid = clip.guid;
    log.name = clip.name;
    log.standard = clip.videoStandard;
    log.lengthFrames = clip.lengthFrames;
    // A clip without a source start leaves the log's own initial value in place.
    if (const auto start = library::SourceStartFrames(clip))
        log.sourceStart = *start;
    log.reel = clip.reelName;
    if (documents.tongGaoReadable)
        log.story = StoryOf(documents);
    log.entries.reserve(documents.log.size());
    for (const library::LogLine& line : documents.log)
        log.entries.push_back({line.inFrames, line.outFrames, line.soundBite, line.logNote});
    return log;
}

std::int64_t SavedMs(const library::LibraryStore& library, const library::ClipInfo& clip)
{
    // Matched by revision rather than by taking the latest save, so the time belongs to the state
    // described by clip.
    if (const auto history = library.ReadHistory(clip.guid))
        for (const library::ClipSave& save : history->saves)
            if (save.revision == clip.revision)
                return save.savedMs;
    // Never saved (or its save is no longer in the history): the clip's last change.
    return clip.modifiedMs;
}

ClipLog ReadClipLog(const library::LibraryStore& library, const library::ClipInfo& clip)
{
    // If no attributes can be read, the clip is treated as having none, and the log still carries
    // what ClipInfo knows.
    ClipLog log =
        ClipLogOf(clip, library::ReadClipDocuments(
                            library.ReadAttributes(clip.guid).value_or(library::ClipAttributes{}), clip.videoStandard));
    log.savedMs = SavedMs(library, clip);
    return log;
}

std::u16string AppendedLogString(const std::u16string& stored, std::uint32_t standard,
                                 const std::vector<Entry>& entries, std::string& error)
{
    CString text(stored);
    CStringArray strings;
    if (KXEParseContentString(text, strings) != 0) {
        error = "the clip's stored log is damaged; adding to it would lose what cannot be read";
        return {};
    }
    // Whole entries make a multiple of four. Five strings leave a lone in point and are refused.
    // Six leave an in and an out point, so two empty strings are added; without them the next in
    // label would be taken for the soundbite of the stored entry.
    if (strings.GetSize() % 4 == 1) {
        error = "the clip's stored log ends with an in point that has no out point";
        return {};
    }
    // An entry stored without its texts keeps them empty, as the log page reads it.
    while (strings.GetSize() % 4 != 0)
        strings.Add(CString());
    // The labels are formed under the given standard, so it has to be the one the clip's stored
    // labels use.
    for (const Entry& entry : entries) {
        strings.Add(CString::FromUtf8(FrameLabel(standard, entry.in)));
        strings.Add(CString::FromUtf8(FrameLabel(standard, entry.out)));
        strings.Add(CString::FromUtf8(entry.soundBite));
        strings.Add(CString::FromUtf8(entry.logNote));
    }
    return KXEFormatContentString(strings).Str();
}

library::SaveResult AppendToClipLog(library::LibraryStore& library, const library::ClipInfo& clip,
                                    const std::vector<Entry>& entries)
{
    const std::optional<library::EditLockHolder> holder = library.LiveLockHolder(clip.guid);
    // A lock already held is used as it is; releasing it at the end would take it from whoever in
    // this library is still editing.
    const bool held = holder && holder->ownerId == library.OwnerId();
    if (!held) {
        const library::LockResult lock = library.AcquireLock(clip.guid);
        if (!lock)
            return {lock.outcome, lock.message, 0};
    }
    // The save is refused if the log changed after it was read here, so no entry is lost.
    const auto read = library.ReadClip(clip.guid);
    // A clip without a log attribute leaves stored empty, and the new entries start its log.
    std::string error;
    std::u16string stored;
    if (read)
        for (const library::ClipAttribute& attribute : read->attributes)
            if (attribute.key == library::kLogAttributeKey)
                stored = attribute.value;
    const std::u16string log = AppendedLogString(stored, clip.videoStandard, entries, error);
    // Each outcome is put in result instead of returning early, so that all three reach the
    // release below. A missing clip is tested first, because the string built above then means
    // nothing. Passing the revision just read, not clip.revision, lets the save succeed when the
    // caller's ClipInfo is older.
    library::SaveResult result;
    if (!read)
        result = {library::Outcome::notFound, "the clip is no longer in the library", 0};
    else if (!error.empty())
        result = {library::Outcome::failed, error, 0};
    else
        result = library.SaveAttributes(clip.guid, {{library::kLogAttributeKey, log}}, read->info.revision);
    if (!held)
        library.ReleaseLock(clip.guid);
    return result;
}

}  // namespace workstation::exchange
