#pragma once

// The host clip service's store over the media library: what the edit
// module fetches, locks and saves through g_KXNleEInterface lands in the
// library file, where other workstations see it.
//
//   GetClip        reads the clip and all its attribute strings, and
//                  remembers the revision it read
//   SaveClip       stores the record's attributes, exactly, in one
//                  transaction; refused unless this store holds the lock
//                  and the clip is still at the revision read last
//   SetLockMode    4 takes the right to update (refused when the clip was
//                  saved elsewhere since it was read here), 1 gives it back
//   RefreshStatus  renews the heartbeat of this store's locks
//   RefreshItem    nothing is cached, so nothing to drop
//
// The store borrows the library, which must outlive it. Calls may come from
// any thread; the store serialises them.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host/IKXClipStore.h"
#include "platform/WinTypes.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::library {

class LibraryClipStore final : public NLE_KXIMPORTCLASS::IKXClipStore {
public:
    explicit LibraryClipStore(LibraryStore& library) : m_library(library) {}

    HRESULT GetClip(const GUID& guidClip, NLE_KXIMPORTCLASS::SKXClipInfo& info) override;
    HRESULT SaveClip(const NLE_KXIMPORTCLASS::SKXClipInfo& info) override;
    HRESULT SetLockMode(const GUID& guidClip, DWORD dwMode) override;
    HRESULT RefreshStatus(const GUID& guidClip) override;
    HRESULT RefreshItem(const GUID& guidClip) override;

    // Why the last refused or failed call was refused or failed.
    std::string LastMessage() const;
    // The last refusal or failure, once: empty until another call is refused or fails, and
    // empty again once a lock or a save goes through.
    struct Failure {
        std::string message;
        std::string staleClip;  // the clip, when it was refused as saved elsewhere since read
        FailureReason reason = FailureReason::none;
    };
    Failure TakeLastFailure();
    // The library's own error of the last read (GetClip) it failed, once: what a drop or a
    // view that found no clip answers, since a clip the library could not read may well be
    // there.
    std::optional<LibraryError> TakeReadFailure();
    // Called with the message of every refused or failed call, under the
    // store's lock (keep it short: a log line).
    void SetFailureLog(std::function<void(const std::string&)> log);

    // The revision of the clip that GetClip or SaveClip met last; none before either.
    std::optional<std::int64_t> RevisionRead(const std::string& guid) const;

    static std::string GuidText(const GUID& guid);
    static std::optional<GUID> GuidFromText(const std::string& text);

private:
    HRESULT Fail(HRESULT hr, std::string message, std::string staleClip = {},
                 FailureReason reason = FailureReason::storage);
    template <class Result>
    HRESULT FailWith(HRESULT hr, const Result& result, const std::string& guid);
    // A call that went through: what was refused before has passed.
    void Succeeded();
    // S_OK when the library holds the clip, else the failure, recorded.
    HRESULT CheckExists(const std::string& guid);

    std::optional<std::int64_t> ReadRevision(const std::string& guid) const;

    LibraryStore& m_library;
    mutable std::mutex m_mutex;
    std::string m_lastMessage;
    Failure m_lastFailure;
    std::optional<LibraryError> m_readFailure;
    std::function<void(const std::string&)> m_failureLog;
    std::map<std::string, std::int64_t> m_readRevisions;  // by clip GUID
};

}  // namespace workstation::library
