#pragma once
// The host a test's desk runs in: the windows and the clip the fixture gives it, clips from
// the shared recording host, and no more than that otherwise (no message details, no library
// presence, nothing done when the desk is quiet). A test sets what it needs.

#include "workstation/desk/DeskHost.h"

#include "testhost/RecordingHost.h"

#include <functional>

namespace test {

struct DeskTestHost : workstation::desk::DeskHost {
    explicit DeskTestHost(testhost::RecordingHost& clips) : library(clips) {}

    HWND EditWindow() override { return editWindow; }
    HWND LogWindow() override { return logWindow; }
    CTGClipAdjust* ClipAdjust() override { return clipAdjust; }
    workstation::desk::DeskStoryBoardPort* StoryBoard() override { return storyBoard; }
    NLE_KXIMPORTCLASS::CKXNleClip* FetchClip(const GUID& guid) override { return library.FetchClip(guid); }
    const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() override { return currentClip ? currentClip() : nullptr; }

    testhost::RecordingHost& library;
    HWND editWindow = nullptr;
    HWND logWindow = nullptr;
    CTGClipAdjust* clipAdjust = nullptr;
    workstation::desk::DeskStoryBoardPort* storyBoard = nullptr;
    std::function<const NLE_KXIMPORTCLASS::CKXNleClip*()> currentClip;
};

}  // namespace test
