// Writes the WebVTT of every round-trip log into a folder, each beside a JSON file of the cues a
// WebVTT parser must find in it, for the parser test under tests/web.

#include "ExchangeTestLogs.h"

#include "workstation/exchange/ExchangeFormats.h"
#include "workstation/exchange/FrameRate.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace workstation::exchange;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: exchange_samples FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int number = 0;
    for (exchange_test::TestLog& log : exchange_test::RoundTripLogs()) {
        // The story's who is no cue's speaker: the cues carry no voice.
        StoryCopy story;
        story.who = "张三 & 李四 <主持>";
        log.clip.story = story;
        std::string error;
        const Exported vtt = WriteFormat(*FindExchangeFormat("vtt"), log.clip, {}, error);
        const FrameRate rate = *FrameRateOf(log.clip.standard);
        nlohmann::json cues = nlohmann::json::array();
        std::vector<Entry> entries = log.clip.entries;  // cues run in time order
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.in < b.in; });
        for (const Entry& entry : entries) {
            if (entry.soundBite.empty())
                continue;
            std::string text;  // as the writer leaves it: no empty lines
            for (char c : entry.soundBite)
                if (!(c == '\n' && (text.empty() || text.back() == '\n')))
                    text.push_back(c);
            cues.push_back({{"start", FrameToMilliseconds(rate, entry.in) / 1000.0},
                            {"end", FrameToMilliseconds(rate, entry.out) / 1000.0},
                            {"text", text}});
        }
        const std::string base = "sample" + std::to_string(++number);
        std::ofstream(folder / (base + ".vtt"), std::ios::binary) << vtt.text;
        std::ofstream(folder / (base + ".json"), std::ios::binary)
            << nlohmann::json{{"name", log.name}, {"cues", cues}}.dump();
    }
    return 0;
}
