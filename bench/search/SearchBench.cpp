// The search index on a library of 10,000 clips with 20 logged entries each (200,000 entries)
// and a story per clip, made by the generator below:
//   - a two-character Chinese query through the index, against a scan with instr over the
//     same rows (the index's own copy of the texts), each counting the rows that hold it;
//   - the whole search as the desk asks it (first 200 hits, matches marked), also for a single
//     character found almost everywhere;
//   - a save of one clip (story and log, one entry's note changed; and a save that changes every
//     entry) with the index kept in step, against the same saves on a library without the
//     index (the bare peer: its own file, its own transaction);
//   - the index's size against the text it indexes (counters of IndexSize).
// The libraries are made once, in a temporary folder on disk, before the first measurement.

#include "tests/workstation/search/LoggedClips.h"
#include "workstation/library/Sqlite.h"
#include "workstation/search/SqliteSearchIndex.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace workstation;
using namespace workstation::testing;

constexpr int kClips = 10000;
constexpr int kEntriesPerClip = 20;
// The query: planted in one entry of every 200, so it has 1,000 hits among ordinary text.
constexpr const char16_t* kPlanted = u"堤坝";
constexpr const char* kQuery = "堤坝";
constexpr int kPlantEvery = 200;

// Common characters of news copy; words are two or three of them, drawn with a skew so some
// words are frequent and most are rare, as in real text.
constexpr const char16_t* kCharacters =
    u"的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所"
    u"民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那"
    u"社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通"
    u"并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区"
    u"强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清"
    u"己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步"
    u"群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团"
    u"往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县"
    u"局照参红细引听该铁价严首底液官德随病苏失尔死讲配女黄推显谈罪神艺呢席含企望密批营项防举球英氧势告李台落木帮轮破亚师围注远字";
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

std::vector<LoggedEntry> GeneratedLog(Generator& generator, int clip, int variant = 0)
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

std::vector<ClipRecord> GeneratedClips()
{
    Generator generator(20240612);
    std::vector<ClipRecord> clips;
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

class BenchLibraries {
public:
    BenchLibraries()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "tg-search-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        MediaLibraryOptions indexed;
        indexed.writeObserver = MakeSqliteSearchIndexer();
        indexed.historyDepth = 1;
        MediaLibraryOptions bare;
        bare.historyDepth = 1;
        m_indexed = std::make_unique<MediaLibrary>(m_folder / "indexed.db", GeneratedClips, indexed);
        m_bare = std::make_unique<MediaLibrary>(m_folder / "bare.db", GeneratedClips, bare);
        m_index = std::make_unique<SqliteSearchIndex>(*m_indexed);
    }
    ~BenchLibraries()
    {
        m_index.reset();
        m_indexed.reset();
        m_bare.reset();
        std::filesystem::remove_all(m_folder);
    }

    MediaLibrary& Indexed() { return *m_indexed; }
    MediaLibrary& Bare() { return *m_bare; }
    SearchIndex& Index() { return *m_index; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<MediaLibrary> m_indexed;
    std::unique_ptr<MediaLibrary> m_bare;
    std::unique_ptr<SqliteSearchIndex> m_index;
};

BenchLibraries& Libraries()
{
    static BenchLibraries libraries;
    return libraries;
}

std::int64_t CountRows(MediaLibrary& library, const char* sql, const std::string& parameter)
{
    std::int64_t rows = 0;
    library.UseConnection([&](SqliteDb& db) {
        SqliteStatement count(db, sql);
        count.Bind(1, parameter);
        rows = count.Step() ? count.ColumnInt(0) : 0;
    });
    return rows;
}

void QueryThroughIndex(benchmark::State& state)
{
    MediaLibrary& library = Libraries().Indexed();
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = CountRows(library, "SELECT count(*) FROM search_fts WHERE search_fts MATCH ?1", "\"堤 坝\"");
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void QueryByInstrScan(benchmark::State& state)
{
    MediaLibrary& library = Libraries().Indexed();
    std::int64_t rows = 0;
    for (auto _ : state) {
        rows = CountRows(library,
                         "SELECT count(*) FROM search_entry"
                         " WHERE instr(primary_text, ?1) > 0 OR instr(secondary_text, ?1) > 0",
                         kQuery);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void SearchAsTheDeskAsks(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = index.Search(kQuery, 200).hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// The worst a user can type: one character found in a large part of the library; the desk
// still gets only the first 200 hits, but the index has to order them all.
void SearchACommonCharacter(benchmark::State& state)
{
    SearchIndex& index = Libraries().Index();
    bool truncated = false;
    for (auto _ : state) {
        truncated = index.Search("的", 200).truncated;
        benchmark::DoNotOptimize(truncated);
    }
    state.counters["truncated"] = truncated ? 1 : 0;
}

// Saves one clip again and again as the edit window does, both its story and its log, each
// save a change: one entry's note (what an editor usually changes), or every entry.
void SaveClip(benchmark::State& state, MediaLibrary& library, bool everyEntry)
{
    const std::string guid = library.ListClips()[kClips / 2].guid;
    const auto stored = library.ReadAttributes(guid);
    if (!stored || !library.AcquireLock(guid)) {
        state.SkipWithError("cannot lock the clip");
        return;
    }
    const std::u16string story = stored->at(kBasicInfoAttributeKey);
    Generator generator(7);
    std::vector<LoggedEntry> first = GeneratedLog(generator, 1, 1);
    std::vector<LoggedEntry> second = everyEntry ? GeneratedLog(generator, 1, 2) : first;
    second[7].logNote += u"补拍";
    const std::u16string logs[] = {LogAttribute(first), LogAttribute(second)};
    int turn = 0;
    for (auto _ : state) {
        const std::vector<ClipAttribute> staged = {{kBasicInfoAttributeKey, story}, {kLogAttributeKey, logs[turn++ % 2]}};
        if (!library.SaveAttributes(guid, staged))
            state.SkipWithError("the save failed");
    }
    library.ReleaseLock(guid);
}

void SaveWithTheIndex(benchmark::State& state) { SaveClip(state, Libraries().Indexed(), false); }
void SaveWithoutAnIndex(benchmark::State& state) { SaveClip(state, Libraries().Bare(), false); }
void SaveEveryEntryWithTheIndex(benchmark::State& state) { SaveClip(state, Libraries().Indexed(), true); }
void SaveEveryEntryWithoutAnIndex(benchmark::State& state) { SaveClip(state, Libraries().Bare(), true); }

// Bytes of the index's own tables against the bytes of UTF-8 text they index.
void IndexSize(benchmark::State& state)
{
    MediaLibrary& library = Libraries().Indexed();
    double text = 0, index = 0, copy = 0, file = 0;
    for (auto _ : state) {
        library.UseConnection([&](SqliteDb& db) {
            SqliteStatement bytes(db,
                                  "SELECT sum(length(CAST(primary_text AS BLOB)) + length(CAST(secondary_text AS BLOB)))"
                                  " FROM search_entry");
            text = bytes.Step() ? static_cast<double>(bytes.ColumnInt(0)) : 0;
            SqliteStatement pages(db, "SELECT name, sum(pgsize) FROM dbstat GROUP BY name");
            index = copy = file = 0;
            while (pages.Step()) {
                const std::string name = pages.ColumnText(0);
                const auto size = static_cast<double>(pages.ColumnInt(1));
                file += size;
                if (name.rfind("search_fts", 0) == 0)
                    index += size;
                else if (name.rfind("search_entry", 0) == 0)
                    copy += size;
            }
        });
    }
    state.counters["text_MB"] = text / 1e6;
    state.counters["fts_MB"] = index / 1e6;
    state.counters["fts_per_text"] = index / text;
    state.counters["entry_copy_MB"] = copy / 1e6;
    state.counters["library_MB"] = file / 1e6;
}

BENCHMARK(QueryThroughIndex)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(QueryByInstrScan)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SearchAsTheDeskAsks)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SearchACommonCharacter)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryEntryWithTheIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SaveEveryEntryWithoutAnIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(IndexSize)->Iterations(1);

}  // namespace
