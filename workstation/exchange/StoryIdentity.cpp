/*
 * Picks the identifier and the date that a story goes out with. Both choices run from the most
 * specific source to a fallback: the story's GUID before the clip's, and the save time before the
 * story's creation and the current time.
 */
#include "workstation/exchange/StoryIdentity.h"

#include "workstation/exchange/ExchangeLog.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace workstation::exchange {

namespace {

bool IsNilGuid(const std::string& text)
{
    // An empty text holds no other character either, so it counts as nil too.
    return text.find_first_not_of("0-") == std::string::npos;
}

}  // namespace

std::string StoryGuid(const ClipLog& clip)
{
    if (clip.story && !IsNilGuid(clip.story->guid))
        return clip.story->guid;
    return clip.guid;
}

std::string LocalDateTime(const std::string& recordDate)
{
    // Only the length and the blank at position 10 are checked, not the digits.
    if (recordDate.size() != 19 || recordDate[10] != ' ')
        return {};
    std::string text = recordDate;
    text[10] = 'T';
    return text;
}

std::string UtcDateTime(std::int64_t ms)
{
    // The division drops the milliseconds: 1500 gives 1970-01-01T00:00:01Z.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    if (!gmtime_r(&seconds, &utc))
        return {};
    char text[80];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

std::string VersionCreated(const ClipLog& clip)
{
    // Zero or less means that no save time is known.
    if (clip.savedMs > 0)
        return UtcDateTime(clip.savedMs);
    if (clip.story) {
        if (std::string created = LocalDateTime(clip.story->created); !created.empty())
            return created;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return UtcDateTime(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace workstation::exchange
