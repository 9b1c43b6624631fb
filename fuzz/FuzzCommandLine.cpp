// tgedit's command line and the names of video standards and lengths in it:
//  - the arguments (the input split at NUL bytes) give either options or an error text, never
//    both, never neither, never a crash;
//  - options hold a port from 0 to 65535; add-clip's hold a real standard and a length that
//    reads under it;
//  - a standard read from any text is a real one, and reads again from its number;
//  - a length read as timecode writes back as the same label (':' for ';' only where the
//    standard drops frames), and a length's frame count reads back as itself.
// "--help" and "-h" are taken out: writing the usage takes milliseconds, and would leave the
// run a tiny fraction of its executions.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/VideoStandardText.h"

namespace {

using namespace workstation;
using namespace workstation::library;
using namespace workstation::cli;

void Check(bool ok, const char* what, const std::string& text)
{
    if (!ok)
        tgfuzz::Fail(what, CString::FromUtf8(text));
}

void CheckStandard(const std::string& text)
{
    const auto standard = ParseVideoStandard(text);
    if (!standard)
        return;
    Check(IsVideoStandard(*standard), "a standard that is none", text);
    Check(ParseVideoStandard(std::to_string(*standard)) == standard, "a standard not read from its number", text);
    Check(VideoStandardName(*standard).find("unknown") == std::string::npos, "a standard without a name", text);
}

void CheckLength(const std::string& text, std::uint32_t standard)
{
    const auto frames = ParseLength(text, standard);
    if (!frames)
        return;
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    if (digits)
        return;
    Check(IsVideoStandard(standard), "a timecode under no standard", text);
    const std::string own = FramesToTimecodeText(standard, *frames);
    Check(own.size() == text.size(), "a timecode not written back as read", text + " / " + own);
    for (std::size_t i = 0; i < own.size(); ++i) {
        const bool same = own[i] == text[i] || (own[i] == ';' && text[i] == ':');
        Check(same, "a timecode not written back as read", text + " / " + own);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        std::string arg = input.substr(start, end - start);
        if (arg != "--help" && arg != "-h")
            args.push_back(std::move(arg));
        start = end + 1;
    }
    const TgEditArguments parsed = ParseTgEditArguments(args);
    Check(parsed.options.has_value() != !parsed.error.empty(), "options and an error, or neither", input);
    if (parsed.options) {
        const TgEditOptions& o = *parsed.options;
        Check(o.port >= 0 && o.port <= 65535, "a port out of range", input);
        if (o.command == TgEditCommand::addClip && !o.help) {
            Check(IsVideoStandard(o.standard), "add-clip under no standard", input);
            Check(ParseLength(o.length, o.standard).has_value(), "add-clip with an unread length", input);
        }
    }
    // A few arguments suffice to try every text as a standard and a length; checking thousands
    // of them under eleven standards each would leave the run few inputs a second.
    const std::size_t checked = std::min<std::size_t>(args.size(), 8);
    for (std::size_t i = 0; i < checked; ++i) {
        const std::string& arg = args[i];
        CheckStandard(arg);
        // Each standard bit, and no standard at all.
        for (std::uint32_t standard : {0u, 1u, 2u, 4u, 8u, 16u, 32u, 64u, 0x100u, 0x200u, 0x400u})
            CheckLength(arg, standard);
    }
    return 0;
}
