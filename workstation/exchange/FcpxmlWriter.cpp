/*
 * Writes the log as one FCPXML document: a format, an asset that uses it, and an asset-clip of
 * that asset holding the entries. All times pass through Time, which keeps them as exact
 * fractions, so no rounding enters the file. Each entry is written twice, as a marker and as a
 * keyword over the same range. Whatever the format cannot hold is added to the losses returned
 * with the text.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"

#include <cstdint>
#include <numeric>
#include <string>

namespace workstation::exchange {

namespace {

// Frames as exact rational seconds: frame n at n * den / num seconds.
std::string Time(const FrameRate& rate, std::int64_t frames)
{
    if (frames == 0)
        return "0s";
    // Thirty frames at 30000/1001 give 30030/30000, reduced to "1001/1000s"; 25 frames at 25 a
    // second give "1s".
    std::int64_t numerator = frames * rate.den;
    std::int64_t denominator = rate.num;
    const std::int64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    if (denominator == 1)
        return std::to_string(numerator) + "s";
    return std::to_string(numerator) + "/" + std::to_string(denominator) + "s";
}

// The frame's own duration, never reduced: "1001/30000s", "1/25s".
std::string FrameDuration(const FrameRate& rate)
{
    return std::to_string(rate.den) + "/" + std::to_string(rate.num) + "s";
}

}  // namespace

Exported WriteFcpxml(const ClipLog& clip)
{
    Exported result;
    auto& losses = result.losses;
    const FrameRate rate = FrameRateOf(clip.standard).value_or(FrameRate{25, 25, 1, false});
    // Converted once and used three times below, so a change to the name is reported only once.
    // Entry number 0 stands for the clip itself.
    const std::string name = XmlText(clip.name, true, 0, "clip name", losses);
    const std::string length = Time(rate, clip.lengthFrames);
    const char* tcFormat = rate.drop ? "DF" : "NDF";
    // The asset and the clip start at the camera's timecode (as seconds of its frame count) and
    // the markers lie in that media time.
    const std::int64_t origin = clip.sourceStart.value_or(0);
    const std::string start = Time(rate, origin);
    std::string& x = result.text;
    // Only an estimate to save reallocations; longer texts still fit, because the string grows.
    x.reserve(clip.entries.size() * 300 + 1024);
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.10\">\n";
    x += "    <resources>\n";
    x += "        <format id=\"r1\" frameDuration=\"" + FrameDuration(rate) + "\"/>\n";
    x += "        <asset id=\"r2\" name=\"" + name + "\" uid=\"" + clip.guid + "\" start=\"" + start +
         "\" duration=\"" + length + "\" hasVideo=\"1\" format=\"r1\">\n";
    x += "            <media-rep kind=\"original-media\" src=\"tgedit:clip/" + clip.guid + "\"/>\n";
    x += "        </asset>\n    </resources>\n    <library>\n";
    x += "        <event name=\"" + name + "\">\n";
    x += "            <asset-clip ref=\"r2\" name=\"" + name + "\" start=\"" + start + "\" duration=\"" + length +
         "\" format=\"r1\" tcFormat=\"" + tcFormat + "\">\n";
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        // Widened before subtracting, so that the difference is computed in 64 bits.
        std::int64_t duration = static_cast<std::int64_t>(entry.out) - entry.in;
        if (duration < 0) {
            losses.push_back(
                {LossKind::durationLost, number,
                 "entry " + std::to_string(number) + ": it ends before it starts; written with no duration"});
            duration = 0;
        }
        const std::string at = Time(rate, origin + entry.in);
        const std::string span = Time(rate, duration);
        // Both texts are converted once per entry and shared by the two elements, which keeps each
        // loss from being reported twice.
        const std::string value = XmlText(entry.soundBite, true, number, "soundbite", losses);
        const std::string note = XmlText(entry.logNote, true, number, "log note", losses);
        x += "                <marker start=\"" + at + "\" duration=\"" + span + "\" value=\"" + value + "\" note=\"" +
             note + "\"/>\n";
        // An empty soundbite gets a fixed text here, so the keyword always has a value; the marker
        // keeps the empty one.
        x += "                <keyword start=\"" + at + "\" duration=\"" + span + "\" value=\"" +
             (value.empty() ? "场记" : value) + "\" note=\"" + note + "\"/>\n";
    }
    x += "            </asset-clip>\n        </event>\n    </library>\n</fcpxml>\n";
    return result;
}

}  // namespace workstation::exchange
