#include "workstation/search/SearchRows.h"

namespace workstation {

namespace {

// Dates, codes and statuses are left out.
const char* const kStoryFields[] = {"strTongGaoTitle", "strTongGaoID", "strWhere",        "strWhat",
                                    "strWhy",          "strWho",       "strBelongColumn", "strBelongUser",
                                    "strEditor",       "strReporter"};

}  // namespace

std::vector<SearchRow> SearchRowsOf(const ClipDocuments& documents)
{
    std::vector<SearchRow> rows;
    for (size_t i = 0; i < documents.log.size(); ++i) {
        const LogLine& line = documents.log[i];
        if (!line.soundBite.empty() || !line.logNote.empty())
            rows.push_back({0, static_cast<int>(i + 1), "", line.inFrames, line.outFrames, line.inText, line.outText,
                            line.soundBite, line.logNote});
    }
    if (!documents.tongGaoReadable)
        return rows;
    const auto fields = TongGaoFieldTexts(documents.tongGao);
    for (const char* wanted : kStoryFields) {
        for (const auto& [name, text] : fields)
            if (name == wanted && !text.empty())
                rows.push_back({0, 0, name, 0, 0, "", "", text, ""});
    }
    return rows;
}

void AddMarkedTexts(SearchHit& hit, const std::string& field, const std::string& primary,
                    const std::string& secondary, const SearchQuery& query)
{
    const bool isLogEntry = hit.entry > 0;
    const std::pair<std::string, const std::string*> texts[] = {
        {isLogEntry ? "soundBite" : field, &primary},
        {"logNote", isLogEntry ? &secondary : nullptr},
    };
    for (const auto& [name, text] : texts) {
        if (!text)
            continue;
        auto marks = MarkSearchMatches(*text, query);
        if (!marks.empty())
            hit.texts.push_back({name, *text, std::move(marks)});
    }
}

}  // namespace workstation
