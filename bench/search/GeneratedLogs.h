#pragma once
// The generated library of the search benchmarks: 10,000 clips with 20 logged entries each
// (200,000 entries) and a story per clip, in the skewed vocabulary of news copy, with a
// two-character query planted among the notes.

#include "tests/workstation/search/LoggedClips.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace workstation::bench {

using testing::LoggedClip;
using testing::LoggedEntry;

constexpr int kClips = 10000;
constexpr int kEntriesPerClip = 20;
// The query: planted in one entry of every 200, so it has 1,000 hits among ordinary text.
constexpr const char16_t* kPlanted = u"堤坝";
constexpr const char* kQuery = "堤坝";
constexpr int kPlantEvery = 200;
// Two of the commonest characters, which seldom stand together: a query whose characters are
// found almost everywhere.
constexpr const char* kCommonPair = "的是";

// Common characters of news copy; words are two or three of them, drawn with a skew so some
// words are frequent and most are rare, as in real text.
constexpr const char16_t* kCharacters =
    u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定"
    u"行学法所"
    u"民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外"
    u"天政四日那"
    u"社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最"
    u"立代想已通"
    u"并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运"
    u"农指几九区"
    u"强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共"
    u"权收证改清"
    u"己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集"
    u"温传土许步"
    u"群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般"
    u"史感劳便团"
    u"往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包"
    u"火住调满县"
    u"局照参红细引听该铁价严首底液官德随病苏失尔死讲配女黄推显谈罪神艺呢席含企望密批营项防举球英氧势告李台落木帮轮破亚"
    u"师围注远字";
constexpr const char16_t* kLatin[] = {u"CCTV", u"iPhone", u"4K", u"GPS", u"APP", u"2024", u"NBA", u"WiFi"};

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed), m_characters(kCharacters) {}

    std::u16string Words(int count)
    {
        std::u16string text;
        for (int i = 0; i < count; ++i) {
            if (Uniform() < 0.03)
                text += kLatin[m_random() % std::size(kLatin)];
            else
                text += Word();
            const double stop = Uniform();
            text += stop < 0.15 ? u"，" : stop < 0.2 ? u"。" : stop < 0.22 ? u"\n" : u"";
        }
        return text;
    }

private:
    double Uniform() { return std::uniform_real_distribution<double>(0, 1)(m_random); }

    // Word number n of a large vocabulary, skewed towards the small numbers.
    std::u16string Word()
    {
        const auto n = static_cast<std::size_t>(std::pow(Uniform(), 3.0) * 40000);
        const std::size_t size = m_characters.size();
        std::u16string word{m_characters[n % size], m_characters[(n / size + n * 7) % size]};
        if (n % 3 == 0)
            word += m_characters[(n * 13) % size];
        return word;
    }

    std::mt19937 m_random;
    std::u16string m_characters;
};

inline std::vector<LoggedEntry> GeneratedLog(Generator& generator, int clip, int variant = 0)
{
    std::vector<LoggedEntry> entries;
    for (int e = 0; e < kEntriesPerClip; ++e) {
        LoggedEntry entry;
        entry.in = static_cast<unsigned>(e * 250 + variant);
        entry.out = entry.in + 200;
        entry.soundBite = generator.Words(e % 2 == 0 ? 12 : 0);
        entry.logNote = generator.Words(5);
        if ((clip * kEntriesPerClip + e) % kPlantEvery == 0)
            entry.logNote += kPlanted;
        entries.push_back(std::move(entry));
    }
    return entries;
}

inline std::vector<workstation::library::ClipRecord> GeneratedClips()
{
    Generator generator(20240612);
    std::vector<workstation::library::ClipRecord> clips;
    clips.reserve(kClips);
    for (int c = 0; c < kClips; ++c) {
        TongGaoData story;
        story.strTongGaoTitle = generator.Words(6);
        story.strWhere = generator.Words(2);
        story.strWhat = generator.Words(8);
        clips.push_back(LoggedClip("clip " + std::to_string(c), GeneratedLog(generator, c), &story));
    }
    return clips;
}

}  // namespace workstation::bench
