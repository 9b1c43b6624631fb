#pragma once

// The clips a new media library starts with. DemoClipDefinitions gives the
// clips alone; the first of them, the news clip, is the one meant to carry
// a stored TongGao document and a log. PlaceholderDemoClips adds plain
// placeholder texts under both keys; the workstation program passes a seed
// of its own that stores real documents instead.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "workstation/library/LibraryStore.h"

namespace workstation::library {

// Keys of the two reserved attribute strings the edit module reads and writes.
inline constexpr const char* kBasicInfoAttributeKey = "775530F1-018B-486A-8923-7CC341C75EDB";
inline constexpr const char* kLogAttributeKey = "9F3EABF9-D67A-4B89-9678-416DE39BF8D3";

// Video standard flags used by the demo clips.
inline constexpr std::uint32_t kStandardPal25 = 0x1;
inline constexpr std::uint32_t kStandardNtsc2997Drop = 0x2;
inline constexpr std::uint32_t kStandard24 = 0x200;
inline constexpr std::uint32_t kStandard50 = 0x400;

// Clip classes: 1 is the picture class the storyboard checks first.
inline constexpr std::uint32_t kClipClassVideo = 0x1;

inline constexpr size_t kDemoNewsClip = 0;  // index in DemoClipDefinitions

std::vector<ClipRecord> DemoClipDefinitions();
std::vector<ClipRecord> PlaceholderDemoClips();

}  // namespace workstation::library
