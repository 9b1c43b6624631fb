#pragma once

// How a call of a library store ends when it cannot do its work, alike in every store. Text that
// is no clip GUID finds no clip. A failure of the store's database becomes a LibraryError
// (storage) that says what failed; calls that lock and save never throw, so for them any failure
// becomes a failed answer instead, and a save that failed wrote nothing, as it runs in one
// transaction.

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::library {

template <class Result>
inline constexpr bool kAnswersOutcome = std::is_same_v<Result, LockResult> || std::is_same_v<Result, SaveResult>;

// Calls that answer their failure rather than throw it: an outcome, or false (ReleaseLock).
template <class Result>
inline constexpr bool kAnswersFailure = kAnswersOutcome<Result> || std::is_same_v<Result, bool>;

// What a call on a clip gives back for text that is no clip GUID: notFound, or nothing.
template <class Result>
Result NotAClip(std::string_view text)
{
    if constexpr (kAnswersOutcome<Result>)
        return Answer<Result>(Outcome::notFound, NotAClipGuid(text));
    else
        return Result{};
}

template <class Result>
Result FailedAnswer(const std::string& message, FailureReason reason = FailureReason::storage)
{
    if constexpr (kAnswersOutcome<Result>) {
        auto answer = Answer<Result>(Outcome::failed,
                                     std::is_same_v<Result, SaveResult> ? message + "; nothing was written" : message);
        answer.reason = reason;
        return answer;
    } else {
        return Result{};
    }
}

// The reason a failure of a store's database gives a user; a store names its own kinds by an
// overload for its exception.
template <class StoreError>
FailureReason StoreFailureReason(const StoreError&)
{
    return FailureReason::storage;
}

// "reading clip G failed"; failed is that text or a function that makes it once it is needed.
template <class Failed>
std::string FailureText(const Failed& failed)
{
    if constexpr (std::is_invocable_v<const Failed&>)
        return failed();
    else
        return std::string(failed);
}

// Runs body and ends it as the kind of its result asks; StoreError is the exception of the
// store's database.
template <class StoreError, class Failed, class Body>
auto RunStoreCall(const Failed& failed, Body&& body) -> decltype(body())
{
    using Result = decltype(body());
    if constexpr (kAnswersFailure<Result>) {
        try {
            return body();
        } catch (const StoreError& error) {
            return FailedAnswer<Result>(FailureText(failed) + ": " + error.what(), StoreFailureReason(error));
        } catch (const std::exception& error) {
            return FailedAnswer<Result>(FailureText(failed) + ": " + error.what());
        }
    } else {
        try {
            return body();
        } catch (const StoreError& error) {
            throw LibraryError(LibraryError::Kind::storage, FailureText(failed) + ": " + error.what());
        }
    }
}

}  // namespace workstation::library
