/*
 * Carries the host's clip calls over to the media library and translates its outcomes into
 * HRESULTs. GetClip remembers the revision it read; SetLockMode and SaveClip hand that revision to
 * the library, which can then refuse a copy that has gone stale. Failures pass through Fail, which
 * records them for the Take methods and the log callback. The public calls that touch this state
 * take m_mutex, which is not recursive, so the private helpers rely on their caller holding it.
 */
#include "workstation/library/LibraryClipStore.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "host/IKXClipStore.h"
#include "host/KXVideoStandard.h"
#include "platform/WinTypes.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::library {

using namespace NLE_KXIMPORTCLASS;

namespace {

// A plain failure, and any value outside the enum, ends as KX_E_SAVEFAILED; callers that are not
// saving must choose another code for it.
HRESULT ResultOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::ok: return S_OK;
    case Outcome::refused: return KX_E_CLIPLOCKED;
    case Outcome::notFound: return KX_E_CLIPNOTFOUND;
    case Outcome::failed: break;
    }
    return KX_E_SAVEFAILED;
}

}  // namespace

std::string LibraryClipStore::GuidText(const GUID& guid)
{
    // 36 characters and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

std::optional<GUID> LibraryClipStore::GuidFromText(const std::string& text)
{
    const auto canonical = NormalizeClipGuid(text);
    if (!canonical)
        return std::nullopt;
    // The text has passed NormalizeClipGuid, so stoul meets hexadecimal digits alone and cannot
    // throw.
    auto hex = [&](size_t first, size_t digits) {
        return static_cast<std::uint32_t>(std::stoul(canonical->substr(first, digits), nullptr, 16));
    };
    GUID guid{};
    guid.Data1 = hex(0, 8);
    guid.Data2 = static_cast<std::uint16_t>(hex(9, 4));
    guid.Data3 = static_cast<std::uint16_t>(hex(14, 4));
    // Text offsets of the last eight bytes; the step from 21 to 24 skips the hyphen at 23.
    static constexpr size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (size_t i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(hex(kByteAt[i], 2));
    return guid;
}

// Records the failure and returns hr unchanged, so callers can write it as their return statement.
// Call it with m_mutex held.
HRESULT LibraryClipStore::Fail(HRESULT hr, std::string message, std::string staleClip, FailureReason reason)
{
    m_lastMessage = message;
    m_lastFailure = {std::move(message), std::move(staleClip), reason};
    // Runs under the mutex: a callback that calls a locking method of this store would block
    // itself.
    if (m_failureLog)
        m_failureLog(m_lastMessage);
    return hr;
}

namespace {

// A store that names no reason: a refusal is another holder's or a stale copy's.
template <class Result>
FailureReason ReasonOf(const Result& result)
{
    // The order matters: a reason named by the library wins, and a stale copy is tested before the
    // outcome because it may arrive as a refusal too and would then be blamed on another holder.
    if (result.reason != FailureReason::none)
        return result.reason;
    if (result.staleCopy)
        return FailureReason::staleCopy;
    if (result.outcome == Outcome::refused)
        return FailureReason::otherHolder;
    // SQLite's own words for SQLITE_FULL.
    if (result.message.find("database or disk is full") != std::string::npos)
        return FailureReason::diskFull;
    return FailureReason::storage;
}

}  // namespace

// Names the clip only for a stale copy, so a filled staleClip tells the caller which clip to read
// again.
template <class Result>
HRESULT LibraryClipStore::FailWith(HRESULT hr, const Result& result, const std::string& guid)
{
    return Fail(hr, result.message, result.staleCopy ? guid : std::string(), ReasonOf(result));
}

void LibraryClipStore::Succeeded()
{
    // Clears the pending failure only; LastMessage still gives the earlier text.
    m_lastFailure = {};
}

std::string LibraryClipStore::LastMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_lastMessage;
}

LibraryClipStore::Failure LibraryClipStore::TakeLastFailure()
{
    std::lock_guard lock(m_mutex);
    // Hands the failure over and leaves an empty one, so a second call reports nothing.
    return std::exchange(m_lastFailure, {});
}

std::optional<LibraryError> LibraryClipStore::TakeReadFailure()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_readFailure, std::nullopt);
}

void LibraryClipStore::SetFailureLog(std::function<void(const std::string&)> log)
{
    std::lock_guard lock(m_mutex);
    m_failureLog = std::move(log);
}

// Takes no lock itself, since SaveClip and SetLockMode call it with the mutex held; RevisionRead
// is the locking form for outside callers.
std::optional<std::int64_t> LibraryClipStore::ReadRevision(const std::string& guid) const
{
    const auto it = m_readRevisions.find(guid);
    if (it == m_readRevisions.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> LibraryClipStore::RevisionRead(const std::string& guid) const
{
    std::lock_guard lock(m_mutex);
    return ReadRevision(guid);
}

// Keeps a clip that is not there (KX_E_CLIPNOTFOUND) apart from a library that could not be asked
// (E_FAIL).
HRESULT LibraryClipStore::CheckExists(const std::string& guid)
{
    try {
        if (m_library.GetClip(guid))
            return S_OK;
        return Fail(KX_E_CLIPNOTFOUND, "the library holds no clip " + guid);
    } catch (const LibraryError& error) {
        return Fail(E_FAIL, error.what());
    }
}

HRESULT LibraryClipStore::GetClip(const GUID& guidClip, SKXClipInfo& info)
{
    std::lock_guard lock(m_mutex);
    const auto guid = GuidText(guidClip);
    try {
        const auto clip = m_library.ReadClip(guid);
        if (!clip)
            return Fail(KX_E_CLIPNOTFOUND, "the library holds no clip " + guid);
        // Filled on the side and moved out once complete, so a failed read leaves the caller's
        // record as it was.
        SKXClipInfo read;
        read.guidClip = guidClip;
        read.strName = CString::FromUtf8(clip->info.name);
        read.nLength = static_cast<int>(clip->info.lengthFrames);
        read.enumVideoStandard = static_cast<KX_VIDEO_STANDARD>(clip->info.videoStandard);
        read.dwAudioChannels = clip->info.audioChannels;
        read.dwClipClasses = clip->info.mediaClasses;
        for (const auto& [key, value] : clip->attributes)
            read.mapAttributes[CString::FromUtf8(key)] = CString(value);
        info = std::move(read);
        // Set only after a full read, as the base for the next lock or save of this clip.
        m_readRevisions[guid] = clip->info.revision;
        m_readFailure.reset();
        return S_OK;
    } catch (const LibraryError& error) {
        // Kept apart from m_lastFailure because it holds the library's own error object, and a
        // later lock or save does not clear it.
        m_readFailure = error;
        return Fail(E_FAIL, error.what());
    }
}

HRESULT LibraryClipStore::SaveClip(const SKXClipInfo& info)
{
    std::lock_guard lock(m_mutex);
    const auto guid = GuidText(info.guidClip);
    ClipAttributes attributes;
    for (const auto& [key, value] : info.mapAttributes) {
        // Keys are stored as UTF-8 text; one that UTF-8 cannot carry would
        // come back as another key.
        auto utf8 = key.ToUtf8();
        // A round trip exposes a key that UTF-8 cannot carry. All keys are checked before the
        // library is called, so one bad key stops the save with nothing written.
        if (CString::FromUtf8(utf8) != key)
            return Fail(KX_E_SAVEFAILED,
                        "an attribute key of clip " + guid + " is not valid text; nothing was written");
        attributes[std::move(utf8)] = value.Str();
    }
    // Without an earlier read or save here, the expected revision is passed as nullopt.
    const auto result = m_library.ReplaceAttributes(guid, attributes, ReadRevision(guid));
    if (!result)
        return FailWith(ResultOf(result.outcome), result, guid);
    // The clip now stands at the revision this save produced. If it was read at 5 and saved as 6,
    // the next save must expect 6, or it would be taken for stale.
    m_readRevisions[guid] = result.revision;
    Succeeded();
    return S_OK;
}

HRESULT LibraryClipStore::SetLockMode(const GUID& guidClip, DWORD dwMode)
{
    std::lock_guard lock(m_mutex);
    const auto guid = GuidText(guidClip);
    if (dwMode == KXLOCK_UPDATE) {
        const auto result = m_library.AcquireLock(guid, ReadRevision(guid));
        // ResultOf would call a plain failure a failed save, but nothing was being saved, so it is
        // reported as E_FAIL.
        if (!result)
            return FailWith(result.outcome == Outcome::failed ? E_FAIL : ResultOf(result.outcome), result, guid);
        Succeeded();
        return S_OK;
    }
    // S_OK is zero, so a nonzero value here is a failure that CheckExists has already recorded.
    if (HRESULT hr = CheckExists(guid))
        return hr;
    // Modes other than update and end do no more than confirm that the clip exists.
    if (dwMode == KXLOCK_END)
        m_library.ReleaseLock(guid);
    return S_OK;
}

HRESULT LibraryClipStore::RefreshStatus(const GUID& guidClip)
{
    std::lock_guard lock(m_mutex);
    const auto guid = GuidText(guidClip);
    if (HRESULT hr = CheckExists(guid))
        return hr;
    // Takes no clip: the GUID serves for the existence check, and the renewal covers the locks of
    // the whole library object.
    m_library.RefreshLocks();
    return S_OK;
}

HRESULT LibraryClipStore::RefreshItem(const GUID& guidClip)
{
    std::lock_guard lock(m_mutex);
    const auto guid = GuidText(guidClip);
    return CheckExists(guid);
}

}  // namespace workstation::library
