/*
 * Carries out the library commands against an open library store: listing clips, adding one,
 * showing one with its documents, and holding one's lock. Showing and locking first resolve the
 * user's text to a clip through FindClip, which has already written the complaint when it finds
 * none, so they just return 1. Results go out as plain text or, for listing and showing, as JSON
 * when the options ask for it.
 */
#include "workstation/cli/TgEditCommands.h"

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/server/DeskClipList.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace workstation::cli {

std::optional<library::ClipInfo> FindClip(const library::LibraryStore& library, const std::string& clip,
                                          std::ostream& err)
{
    // A GUID is tried first; text that reads as a GUID but matches no clip still gets its chance
    // as a name.
    if (const auto guid = library::NormalizeClipGuid(clip)) {
        if (auto info = library.GetClip(*guid))
            return info;
    }
    std::optional<library::ClipInfo> found;
    for (const library::ClipInfo& info : library.ListClips()) {
        if (info.name != clip)
            continue;
        // The scan goes on past the first match, because a second clip of the same name must make
        // the answer ambiguous rather than pick whichever the list gives first.
        if (found) {
            err << "tgedit: more than one clip is named \"" << clip << "\"; give its GUID\n";
            return std::nullopt;
        }
        found = info;
    }
    if (!found)
        err << "tgedit: no clip \"" << clip << "\" in " << library.Path().string() << "\n";
    return found;
}

int RunClipsCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out)
{
    if (options.json) {
        nlohmann::json clips = nlohmann::json::array();
        for (const library::ClipInfo& clip : library.ListClips())
            clips.push_back(server::DeskClipList::ClipJson(clip));
        // Names stay as UTF-8, not escaped to ASCII, and the replace handler puts U+FFFD for bytes
        // that are not valid UTF-8, where the default handler would throw and lose the whole list.
        out << nlohmann::json{{"clips", std::move(clips)}}.dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
            << "\n";
        return 0;
    }
    for (const library::ClipInfo& clip : library.ListClips())
        out << clip.guid << "  " << library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames) << "  "
            << library::VideoStandardName(clip.videoStandard) << "  " << clip.audioChannels
            << (clip.audioChannels == 1 ? " channel" : " channels") << "  " << clip.name << "\n";
    return 0;
}

int RunAddClipCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                      std::ostream& err)
{
    const auto frames = library::ParseLength(options.length, options.standard);
    if (!frames) {
        err << "tgedit: the length \"" << options.length << "\" is not valid\n";
        return 1;
    }
    library::ClipRecord record;
    record.info.name = options.name;
    record.info.lengthFrames = *frames;
    record.info.videoStandard = options.standard;
    record.info.audioChannels = options.channels;
    record.info.mediaClasses = options.classes;
    try {
        // The record goes in without a GUID set here; the one printed comes back from the library,
        // alone on its line so that a script can pick it up.
        const library::ClipInfo added = library.AddClip(record);
        out << added.guid << "\n";
        return 0;
    } catch (const library::LibraryError& e) {
        err << "tgedit: cannot add the clip: " << e.what() << "\n";
        return 1;
    }
}

namespace {

// Later lines of a multi-line text line up under its first line.
std::string Indented(const std::string& text, std::size_t column)
{
    std::string result;
    for (char c : text) {
        result.push_back(c);
        if (c == '\n')
            result.append(column, ' ');
    }
    return result;
}

void PrintDocuments(const library::ClipInfo& clip, const library::ClipDocuments& documents, std::ostream& out)
{
    out << clip.name << "\n"
        << "  GUID      " << clip.guid << "\n"
        << "  length    " << library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames) << " ("
        << clip.lengthFrames << " frames)\n"
        << "  standard  " << library::VideoStandardName(clip.videoStandard) << "\n"
        << "  channels  " << clip.audioChannels << "\n";
    if (clip.startTimecode.empty()) {
        out << "  timecode  from the clip's first frame (the file records no start timecode)\n";
    } else {
        const std::string mismatch = library::SourceStartMismatch(clip);
        out << "  timecode  " << clip.startTimecode << " at " << clip.timecodeRate << " frames a second"
            << (mismatch.empty() ? "" : " (kept, not applied: " + mismatch + ")") << "\n";
    }
    out << "  reel      " << (clip.reelName.empty() ? "none named" : clip.reelName) << "\n\n";

    out << "TongGao information";
    if (!documents.hasTongGao)
        out << ": none stored\n";
    else if (!documents.tongGaoReadable)
        out << ": stored, but not a readable TongGao document\n";
    else {
        out << "\n";
        // Texts start after 20 columns: two spaces and a name padded to 18, so a name of 10 gets 8
        // spaces. A name of 18 or more gets one space, and its first line then begins further
        // right than the lines Indented sets under it.
        for (const auto& [name, text] : library::TongGaoFieldTexts(documents.tongGao))
            out << "  " << name << std::string(name.size() < 18 ? 18 - name.size() : 1, ' ') << Indented(text, 20)
                << "\n";
    }

    out << "\nLog";
    if (documents.log.empty())
        out << ": no entries" << (documents.logDamaged ? " (the stored log is damaged)" : "") << "\n";
    else {
        out << " (" << documents.log.size() << (documents.log.size() == 1 ? " entry" : " entries")
            << (documents.logDamaged ? ", the rest of the stored log is damaged" : "") << ")\n";
        int number = 1;
        for (const library::LogLine& line : documents.log) {
            out << "  " << number++ << ". " << line.inText << " - " << line.outText << "\n";
            // The 13 fits both labels on a terminal that gives a Chinese character two cells: 5
            // spaces, 3 characters as 6, and a colon and space as 2 for the first; 5, 4, 1 and 3
            // spaces for the second.
            if (!line.soundBite.empty())
                out << "     同期声: " << Indented(line.soundBite, 13) << "\n";
            if (!line.logNote.empty())
                out << "     场记:   " << Indented(line.logNote, 13) << "\n";
        }
    }
}

}  // namespace

int RunShowCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                   std::ostream& err)
{
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    // A clip for which no attributes come back is shown as one with none, rather than failing the
    // command.
    const library::ClipDocuments documents = library::ReadClipDocuments(
        library.ReadAttributes(clip->guid).value_or(library::ClipAttributes{}), clip->videoStandard);
    if (options.json) {
        nlohmann::json json = server::DeskClipList::ClipJson(*clip);
        json["revision"] = clip->revision;
        json.update(library::ClipDocumentsJson(documents));
        out << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        PrintDocuments(*clip, documents, out);
    }
    return 0;
}

int RunLockCommand(library::LibraryStore& library, const TgEditOptions& options,
                   std::chrono::milliseconds refreshInterval, const StopWaiter& waitForStop, std::ostream& out,
                   std::ostream& err)
{
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    const library::LockResult lock = library.AcquireLock(clip->guid);
    if (!lock) {
        err << "tgedit: cannot take the right to update \"" << clip->name << "\": " << lock.message << "\n";
        return 1;
    }
    // endl flushes, so the line is seen at once even when the output goes to a pipe, although the
    // command now stays waiting.
    out << "holding the right to update \"" << clip->name << "\" (" << clip->guid << "); Ctrl-C gives it back"
        << std::endl;
    // Each round waits up to one interval. A stop during the wait ends the loop with no further
    // renewal; false means the time ran out and the lock is due for renewal.
    while (!waitForStop(refreshInterval)) {
        // RefreshLocks answers with a count, and this command took a single lock, so less than 1
        // means it is gone; there is then nothing to give back, and ReleaseLock is passed over.
        if (library.RefreshLocks() < 1) {
            err << "tgedit: the lock on \"" << clip->name << "\" was lost\n";
            return 1;
        }
    }
    library.ReleaseLock(clip->guid);
    out << "gave back the right to update \"" << clip->name << "\"" << std::endl;
    return 0;
}

}  // namespace workstation::cli
