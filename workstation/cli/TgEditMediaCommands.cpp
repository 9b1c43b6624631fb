/*
 * Adds clips for media files and lists the media jobs of the library. Import works in two passes:
 * it plans a clip for each file, then adds all of them in one call, and a single failed plan
 * prevents that call. Listing jobs joins each job with its clip's name by guid. Errors thrown by
 * the library are caught in both commands and become a message and status 1.
 */
#include "workstation/cli/TgEditMediaCommands.h"

#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/media/MediaImport.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace workstation::cli {

int RunImportCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out, std::ostream& err)
{
    // An empty value tells the planning that the user named no video standard, which a default
    // number could not express.
    const std::optional<std::uint32_t> standard =
        options.standardGiven ? std::optional(options.standard) : std::nullopt;
    // Every file is read before any clip is added, so one bad file leaves the library as it was.
    std::vector<library::ClipRecord> clips;
    // These two run parallel to clips: all three grow together, so index i means the same file in
    // each.
    std::vector<std::string> conformed;
    std::vector<std::string> timecodes;
    bool failed = false;
    for (const auto& file : options.files) {
        media::MediaImportPlan plan = media::PlanMediaImport(file, standard);
        if (!plan.clip) {
            err << "tgedit: cannot import " << plan.error << "\n";
            // The loop goes on after a bad file, so one run names every file that cannot be
            // imported.
            failed = true;
        } else {
            clips.push_back(std::move(*plan.clip));
            conformed.push_back(plan.conformed);
            timecodes.push_back(plan.timecode);
        }
    }
    if (failed) {
        err << "tgedit: nothing was imported\n";
        return 1;
    }
    try {
        const std::vector<library::ClipInfo> added = library.AddClips(clips);
        // Pairs the notes with the added clips by index, which relies on AddClips returning them
        // in the order they were passed.
        for (std::size_t i = 0; i < added.size(); ++i) {
            const library::ClipInfo& clip = added[i];
            out << clip.guid << "  " << library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames) << "  "
                << library::VideoStandardName(clip.videoStandard) << "  " << clip.audioChannels
                << (clip.audioChannels == 1 ? " channel" : " channels") << "  " << clip.name;
            if (i < conformed.size() && !conformed[i].empty())
                out << "  (" << conformed[i] << ")";
            out << "\n";
            // The timecode note goes to the error stream, so the output stream keeps one line for
            // each clip.
            if (i < timecodes.size() && !timecodes[i].empty())
                err << clip.name << ": " << timecodes[i] << "\n";
        }
    } catch (const library::LibraryError& e) {
        err << "tgedit: cannot add the clips: " << e.what() << "\nnothing was imported\n";
        return 1;
    }
    return 0;
}

int RunJobsCommand(library::LibraryStore& library, const TgEditOptions&, std::ostream& out, std::ostream& err)
{
    try {
        std::map<std::string, std::string> names;
        // Names are collected once, so each job below needs only a map lookup instead of a call to
        // the library.
        for (const library::ClipInfo& clip : library.ListClips())
            names[clip.guid] = clip.name;
        const std::vector<library::MediaJob> jobs = library.ListMediaJobs();
        if (jobs.empty())
            out << "no media jobs\n";
        for (const library::MediaJob& job : jobs) {
            out << job.clipGuid << "  " << MediaJobKindName(job.kind) << "  " << MediaJobStateName(job.state);
            // Progress is shown only for a running job. The cast makes it print as a whole number
            // whatever its arithmetic type.
            if (job.state == library::MediaJobState::running)
                out << " " << static_cast<int>(job.progress) << "%";
            // A job whose clip is not in the list gets an empty name here and is still printed,
            // with its guid to identify it.
            out << "  " << names[job.clipGuid];
            if (!job.message.empty())
                out << "  (" << job.message << ")";
            out << "\n";
        }
        return 0;
    } catch (const library::LibraryError& e) {
        err << "tgedit: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace workstation::cli
