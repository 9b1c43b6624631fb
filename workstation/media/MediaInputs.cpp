/*
 * Builds the ffmpeg arguments that open one file; the whitelists stand before -i because ffmpeg
 * applies options to the input that follows.
 */
#include "workstation/media/MediaInputs.h"

#include <string>
#include <vector>

namespace workstation::media {

std::string MediaInputUrl(const std::string& file)
{
    return "file:" + file;
}

std::vector<std::string> FfmpegInputArgs(const std::string& file)
{
    return {"-protocol_whitelist", kMediaProtocols, "-format_whitelist", kMediaFormats, "-i", MediaInputUrl(file)};
}

}  // namespace workstation::media
