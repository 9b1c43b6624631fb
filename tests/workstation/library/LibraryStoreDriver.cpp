// A second process on a media library file, for the tests that need more
// than one: it holds a lock, saves in a loop until killed, or contends for
// clips for a given time and reports what it did.
//
//   library_driver [--service] hold LIBRARY CLIP
//       takes the clip's lock, prints "held" (or "refused"), then keeps the
//       lock alive until killed.
//   library_driver fenced-save LIBRARY CLIP
//       takes the clip, prints "held <server process id>", then saves until a
//       save is refused and prints "refused <why>".
//   library_driver [--service] save-loop LIBRARY VALUE_UNITS CLIP...
//       prints "saving" once the library is open, then saves the clips'
//       attribute pairs in turn, forever.
//   library_driver reopen LIBRARY COUNT CLIP
//       COUNT times: opens the library, prints "<revision> <pair n> <lock>"
//       for the clip (lock: the answer to a request for its lock, "refused"
//       or "granted"), closes the library again and waits 10 ms. Then
//       prints "done".
//   library_driver [--service] contend LIBRARY MILLISECONDS CLIP...
//       for that long (up to 5 s longer until it has met a refusal): lock a random clip, read its pair, write the next
//       pair, give the lock back; tries a save without the lock whenever
//       the lock is refused. Prints one line of counts at the end.
//
// With --service every step goes through the host clip service
// (g_KXNleEInterface over the library's clip store) in the order the edit
// module uses; without it, straight through the library.
//
// TG_LOCK_LEASE_MS sets the lease of the driver's locks.
//
// A pair is the two reserved attributes, written as "B:<n>:..." and
// "L:<n>:..." with the same n, which is the clip's revision after the save.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "host/KXNleEInterface.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/OpenLibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::vector<ClipAttribute> PairFor(long long n, size_t padding)
{
    const std::u16string fill(padding, u'\u901A');
    return {{kBasicInfoAttributeKey, Ascii("B:" + std::to_string(n) + ":") + fill},
            {kLogAttributeKey, Ascii("L:" + std::to_string(n) + ":") + fill}};
}

// The n of a stored "B:<n>:..." value, -1 when there is none.
long long PairNumber(const std::optional<std::u16string>& value)
{
    if (!value || value->size() < 3)
        return -1;
    std::string digits;
    for (size_t i = 2; i < value->size() && (*value)[i] != u':'; ++i)
        digits += static_cast<char>((*value)[i]);
    return digits.empty() ? -1 : std::atoll(digits.c_str());
}

enum class Step { done, refused, failed };

// One way of working on the library's clips.
class Editor {
public:
    virtual ~Editor() = default;
    virtual Step Lock(const std::string& clip) = 0;
    virtual void Unlock(const std::string& clip) = 0;
    virtual void KeepAlive() = 0;
    // The pair number as stored now, -1 when unreadable.
    virtual long long StoredNumber(const std::string& clip) = 0;
    virtual Step Save(const std::string& clip, const std::vector<ClipAttribute>& pair) = 0;
};

class LibraryEditor final : public Editor {
public:
    explicit LibraryEditor(LibraryStore& library) : m_library(library) {}
    Step Lock(const std::string& clip) override
    {
        const auto result = m_library.AcquireLock(clip);
        return result ? Step::done : result.outcome == Outcome::refused ? Step::refused : Step::failed;
    }
    void Unlock(const std::string& clip) override { m_library.ReleaseLock(clip); }
    void KeepAlive() override { m_library.RefreshLocks(); }
    long long StoredNumber(const std::string& clip) override
    {
        return PairNumber(m_library.ReadAttribute(clip, kBasicInfoAttributeKey));
    }
    Step Save(const std::string& clip, const std::vector<ClipAttribute>& pair) override
    {
        const auto result = m_library.SaveAttributes(clip, pair);
        if (!result && result.outcome != Outcome::refused)
            std::fprintf(stderr, "%s\n", result.message.c_str());
        return result ? Step::done : result.outcome == Outcome::refused ? Step::refused : Step::failed;
    }

private:
    LibraryStore& m_library;
};

class ServiceEditor final : public Editor {
public:
    explicit ServiceEditor(LibraryStore& library) : m_store(library)
    {
        NLE_KXIMPORTCLASS::g_KXNleEInterface.SetClipStore(&m_store);
    }
    ~ServiceEditor() override
    {
        NLE_KXIMPORTCLASS::g_KXNleEInterface.ReleaseClipObjects();
        NLE_KXIMPORTCLASS::g_KXNleEInterface.SetClipStore(nullptr);
    }
    Step Lock(const std::string& clip) override
    {
        auto* pClip = Fetch(clip);
        if (!pClip)
            return Step::failed;
        pClip->RefreshStatus(0);
        if (pClip->SetLockMode(NLE_KXIMPORTCLASS::KXLOCK_UPDATE, 0, 0) == S_OK)
            return Step::done;
        pClip->SetLockMode(NLE_KXIMPORTCLASS::KXLOCK_END, 0, 0);
        return Step::refused;
    }
    void Unlock(const std::string& clip) override
    {
        if (auto* pClip = Fetch(clip)) {
            pClip->RefreshStatus(0);
            pClip->SetLockMode(NLE_KXIMPORTCLASS::KXLOCK_END, 0, 0);
        }
        NLE_KXIMPORTCLASS::g_KXNleEInterface.ReleaseClipObjects();
    }
    void KeepAlive() override
    {
        for (const auto& clip : m_held)
            m_store.RefreshStatus(clip);
    }
    long long StoredNumber(const std::string& clip) override
    {
        auto* pClip = Fetch(clip);
        CString value;
        if (!pClip || pClip->m_pResItem->GetAttriReservedString(CString::FromUtf8(kBasicInfoAttributeKey), value))
            return -1;
        return PairNumber(value.Str());
    }
    Step Save(const std::string& clip, const std::vector<ClipAttribute>& pair) override
    {
        auto* pClip = Fetch(clip);
        if (!pClip)
            return Step::failed;
        for (const auto& attribute : pair)
            pClip->m_pResItem->SetAttriReservedString(CString::FromUtf8(attribute.key), CString(attribute.value));
        const HRESULT hr = NLE_KXIMPORTCLASS::g_KXNleEInterface.SaveClip(pClip, 1);
        if (hr == S_OK)
            return Step::done;
        if (hr == KX_E_CLIPLOCKED)
            return Step::refused;
        std::fprintf(stderr, "%s\n", m_store.LastMessage().c_str());
        return Step::failed;
    }

private:
    // A fresh clip object, read from the library now.
    NLE_KXIMPORTCLASS::CKXNleClip* Fetch(const std::string& clip)
    {
        const auto guid = LibraryClipStore::GuidFromText(clip);
        if (!guid)
            return nullptr;
        NLE_KXIMPORTCLASS::CKXNleEInterface::m_pKXExplorerData->RefreshItem(*guid, 1);
        NLE_KXIMPORTCLASS::CKXNleClip* pClip = nullptr;
        if (NLE_KXIMPORTCLASS::g_KXNleEInterface.GetClip(*guid, &pClip, 1, 0, 0, 0) != S_OK)
            return nullptr;
        m_held = {*guid};
        return pClip;
    }

    LibraryClipStore m_store;
    std::vector<GUID> m_held;
};

int Hold(Editor& editor, const std::string& clip)
{
    const auto step = editor.Lock(clip);
    std::printf("%s\n", step == Step::done ? "held" : "refused");
    std::fflush(stdout);
    if (step != Step::done)
        return 1;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        editor.KeepAlive();
    }
}

// Takes the clip, prints "held <server process>" (0 for a library file),
// then saves "A <n>" into the basic information again and again until a
// save is refused; prints "refused" then. A save that fails (a cut
// connection) is tried again.
int FencedSave(LibraryStore& library, const std::string& clip)
{
    if (!library.AcquireLock(clip)) {
        std::printf("not held\n");
        return 1;
    }
    struct ServerProcess {
        int operator()(const SqliteLibraryStore*) const { return 0; }
        int operator()(const PgLibraryStore* server) const { return server->ServerProcessId(); }
    };
    std::printf("held %d\n", std::visit(ServerProcess{}, library.Concrete()));
    std::fflush(stdout);
    for (long long n = 0;; ++n) {
        const auto result = library.SaveAttributes(clip, {{kBasicInfoAttributeKey, Ascii("A " + std::to_string(n))}});
        if (result.outcome == Outcome::refused) {
            std::printf("refused %s\n", result.message.c_str());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int SaveLoop(LibraryStore& library, Editor& editor, size_t padding, const std::vector<std::string>& clips)
{
    std::printf("saving\n");
    std::fflush(stdout);
    for (size_t turn = 0;; ++turn) {
        const auto& clip = clips[turn % clips.size()];
        if (editor.Lock(clip) != Step::done)
            continue;
        const auto info = library.GetClip(clip);
        if (info)
            editor.Save(clip, PairFor(info->revision + 1, padding));
        editor.Unlock(clip);
    }
}

int Contend(Editor& editor, int milliseconds, const std::vector<std::string>& clips)
{
    std::mt19937 random{std::random_device{}()};
    std::map<std::string, long long> saved;
    long long saves = 0, refused = 0, unlockedRefused = 0, unlockedWritten = 0, failed = 0;
    // On a loaded machine the contenders may start far apart: a driver that
    // has not met another one by its time goes on a little longer, so the
    // run always shows contention.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    const auto latest = end + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end || (refused == 0 && std::chrono::steady_clock::now() < latest)) {
        const auto& clip = clips[random() % clips.size()];
        const auto lock = editor.Lock(clip);
        if (lock == Step::refused) {
            ++refused;
            const auto attempt = editor.Save(clip, PairFor(999999, 1));
            if (attempt == Step::refused) {
                ++unlockedRefused;
            } else if (attempt == Step::done) {
                ++unlockedWritten;
            } else {
                ++failed;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
            continue;
        }
        if (lock != Step::done) {
            ++failed;
            continue;
        }
        // Read, wait a little, write the next number: an update lost to a
        // second writer would show as a number smaller than the saves.
        const long long current = editor.StoredNumber(clip);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 1000));
        if (editor.Save(clip, PairFor(current + 1, 8)) == Step::done) {
            ++saves;
            ++saved[clip];
        } else {
            ++failed;
        }
        editor.Unlock(clip);
    }
    std::printf("saves=%lld refused=%lld unlocked_refused=%lld unlocked_written=%lld failed=%lld", saves, refused,
                unlockedRefused, unlockedWritten, failed);
    for (const auto& [clip, count] : saved)
        std::printf(" %s=%lld", clip.c_str(), count);
    std::printf("\n");
    return 0;
}

int Reopen(const std::string& path, int count, const std::string& clip)
{
    LibraryOptions options;
    options.createIfMissing = false;
    options.busyWait = std::chrono::seconds(30);  // a loaded machine must not fail the run
    for (int i = 0; i < count; ++i) {
        SqliteLibraryStore library(path, {}, options);
        // One read of the clip, so its revision and its pair come from the same snapshot.
        const auto record = library.ReadClip(clip);
        std::optional<std::u16string> basicInfo;
        if (record)
            for (const auto& attribute : record->attributes)
                if (attribute.key == kBasicInfoAttributeKey)
                    basicInfo = attribute.value;
        const auto number = PairNumber(basicInfo);
        const auto lock = library.AcquireLock(clip);
        if (lock)
            library.ReleaseLock(clip);
        std::printf("%lld %lld %s\n", record ? static_cast<long long>(record->info.revision) : -1LL, number,
                    lock                               ? "granted"
                    : lock.outcome == Outcome::refused ? "refused"
                                                       : "failed");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("done\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool service = !arguments.empty() && arguments.front() == "--service";
    if (service)
        arguments.erase(arguments.begin());
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: library_driver [--service] hold|save-loop|contend LIBRARY ...\n");
        return 2;
    }
    const std::string mode = arguments[0];
    try {
        if (mode == "reopen" && arguments.size() == 4)
            return Reopen(arguments[1], std::atoi(arguments[2].c_str()), arguments[3]);
        LibraryOptions options;
        if (const char* lease = std::getenv("TG_LOCK_LEASE_MS"))
            options.lockLease = std::chrono::milliseconds(std::atoi(lease));
        auto opened = OpenLibraryStore(arguments[1], {}, options);
        LibraryStore& library = *opened;
        std::unique_ptr<Editor> editor;
        if (service) {
            editor = std::make_unique<ServiceEditor>(library);
        } else {
            editor = std::make_unique<LibraryEditor>(library);
        }
        if (mode == "hold")
            return Hold(*editor, arguments[2]);
        if (mode == "fenced-save")
            return FencedSave(library, arguments[2]);
        const std::vector<std::string> clips(arguments.begin() + 3, arguments.end());
        if (clips.empty())
            return 2;
        if (mode == "save-loop")
            return SaveLoop(library, *editor, std::strtoul(arguments[2].c_str(), nullptr, 10), clips);
        if (mode == "contend")
            return Contend(*editor, std::atoi(arguments[2].c_str()), clips);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "library_driver: %s\n", error.what());
        return 1;
    }
    return 2;
}
