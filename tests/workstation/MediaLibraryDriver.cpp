// A second process on a media library file, for the tests that need more
// than one: it holds a lock, saves in a loop until killed, or contends for
// clips for a given time and reports what it did.
//
//   medialib_driver hold LIBRARY CLIP
//       takes the clip's lock, prints "held" (or "refused"), then keeps the
//       lock alive until killed.
//   medialib_driver save-loop LIBRARY VALUE_UNITS CLIP...
//       prints "saving" once the library is open, then saves the clips'
//       attribute pairs in turn, forever.
//   medialib_driver contend LIBRARY MILLISECONDS CLIP...
//       for that long: lock a random clip, read its pair, write the next
//       pair, give the lock back; tries a save without the lock whenever
//       the lock is refused. Prints one line of counts at the end.
//
// A pair is the two reserved attributes, written as "B:<n>:..." and
// "L:<n>:..." with the same n, which is the clip's revision after the save.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "workstation/DemoClips.h"
#include "workstation/MediaLibrary.h"

using namespace workstation;

namespace {

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::vector<ClipAttribute> PairFor(long long n, size_t padding) {
    const std::u16string fill(padding, u'\u901A');
    return {{kBasicInfoAttributeKey, Ascii("B:" + std::to_string(n) + ":") + fill},
            {kLogAttributeKey, Ascii("L:" + std::to_string(n) + ":") + fill}};
}

// The n of a stored "B:<n>:..." value, -1 when there is none.
long long PairNumber(const std::optional<std::u16string>& value) {
    if (!value || value->size() < 3) return -1;
    std::string digits;
    for (size_t i = 2; i < value->size() && (*value)[i] != u':'; ++i) digits += static_cast<char>((*value)[i]);
    return digits.empty() ? -1 : std::atoll(digits.c_str());
}

int Hold(MediaLibrary& library, const std::string& clip) {
    const auto result = library.AcquireLock(clip);
    std::printf("%s\n", result ? "held" : "refused");
    std::fflush(stdout);
    if (!result) return 1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        library.RefreshLocks();
    }
}

int SaveLoop(MediaLibrary& library, size_t padding, const std::vector<std::string>& clips) {
    std::printf("saving\n");
    std::fflush(stdout);
    for (size_t turn = 0;; ++turn) {
        const auto& clip = clips[turn % clips.size()];
        if (!library.AcquireLock(clip)) continue;
        const auto info = library.GetClip(clip);
        if (info) library.SaveAttributes(clip, PairFor(info->revision + 1, padding));
        library.ReleaseLock(clip);
    }
}

int Contend(MediaLibrary& library, int milliseconds, const std::vector<std::string>& clips) {
    std::mt19937 random{std::random_device{}()};
    std::map<std::string, long long> saved;
    long long saves = 0, refused = 0, unlockedRefused = 0, unlockedWritten = 0, failed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        const auto& clip = clips[random() % clips.size()];
        const auto lock = library.AcquireLock(clip);
        if (lock.outcome == Outcome::refused) {
            ++refused;
            const auto attempt = library.SaveAttributes(clip, PairFor(999999, 1));
            if (attempt.outcome == Outcome::refused) {
                ++unlockedRefused;
            } else if (attempt) {
                ++unlockedWritten;
            } else {
                ++failed;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            continue;
        }
        if (!lock) {
            ++failed;
            continue;
        }
        // Read, wait a little, write the next number: an update lost to a
        // second writer would show as a number smaller than the saves.
        const long long current = PairNumber(library.ReadAttribute(clip, kBasicInfoAttributeKey));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        const auto result = library.SaveAttributes(clip, PairFor(current + 1, 8));
        if (result) {
            ++saves;
            ++saved[clip];
        } else {
            ++failed;
            std::fprintf(stderr, "%s\n", result.message.c_str());
        }
        library.ReleaseLock(clip);
    }
    std::printf("saves=%lld refused=%lld unlocked_refused=%lld unlocked_written=%lld failed=%lld", saves, refused,
                unlockedRefused, unlockedWritten, failed);
    for (const auto& [clip, count] : saved) std::printf(" %s=%lld", clip.c_str(), count);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: medialib_driver hold|save-loop|contend LIBRARY ...\n");
        return 2;
    }
    const std::string mode = argv[1];
    try {
        MediaLibrary library(argv[2]);
        if (mode == "hold") return Hold(library, argv[3]);
        const std::vector<std::string> clips(argv + 4, argv + argc);
        if (clips.empty()) return 2;
        if (mode == "save-loop") return SaveLoop(library, std::strtoul(argv[3], nullptr, 10), clips);
        if (mode == "contend") return Contend(library, std::atoi(argv[3]), clips);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "medialib_driver: %s\n", error.what());
        return 1;
    }
    return 2;
}
