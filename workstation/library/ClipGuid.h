#pragma once

// Clip GUIDs as the library stores them: 36 characters, 8-4-4-4-12
// hexadecimal digits joined by hyphens, upper case, no braces.

#include <optional>
#include <string>
#include <string_view>

namespace workstation::library {

// The canonical form of a GUID text in either case; nullopt when the text
// is not a GUID.
std::optional<std::string> NormalizeClipGuid(std::string_view text);

// A new random (version 4) GUID in canonical form.
std::string NewClipGuid();

}  // namespace workstation::library
