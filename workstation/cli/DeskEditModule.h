#pragma once
// The TongGao edit module as the workstation hosts it: loaded through the platform's module
// loader (its entry point links it into the resource chain), its edit window constructed and
// created as a top-level window, and the clip adjust window handed to it. UI thread only.

#include "host/KXNleClip.h"
#include "host/TGClipAdjust.h"
#include "platform/WinUser.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace workstation::cli {

class DeskEditModule {
public:
    virtual ~DeskEditModule() = default;

    // The module's edit window, or null.
    virtual HWND Window() const = 0;
    // The host hands the window its clip adjust window after creating it and again each time
    // it shows the window after a close (closing makes the window forget it).
    virtual void GiveClipAdjust(CTGClipAdjust* pClipAdjust) = 0;
    // The clip the window works on, or null.
    virtual const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() const = 0;
    // Every clip object the window and its pages hold (a page may hold an older object of the
    // same clip until it loads again).
    virtual std::vector<const NLE_KXIMPORTCLASS::CKXNleClip*> HeldClips() const = 0;

    // Whether this tgedit was built with the module.
    static bool Available();
    // Loads the module and creates its window; null with the reason in error on failure.
    static std::unique_ptr<DeskEditModule> Load(const std::filesystem::path& module, std::string& error);
};

}  // namespace workstation::cli
