#pragma once
// The marker list as editors import it, one row an entry: name (the soundbite), description
// (the log note), in, out and duration as timecode labels. The tab-separated and the CSV files
// differ only in how a row is written and split.

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <optional>

#include <string>
#include <vector>

namespace workstation::exchange {

struct MarkerRow {
    std::vector<std::string> fields;
    int line = 0;
};

// The source columns come after the others, for a clip whose start timecode applies.
inline std::vector<std::string> MarkerHeader(const ClipLog& clip)
{
    std::vector<std::string> header = {"Name", "Description", "In", "Out", "Duration"};
    if (clip.sourceStart) {
        header.emplace_back("Source In");
        header.emplace_back("Source Out");
    }
    return header;
}

// The fields of an entry, as MarkerHeader names them, texts as given; a negative duration is reported and written as 0.
std::vector<std::string> MarkerFields(const ClipLog& clip, const Entry& entry, int number, std::vector<Loss>& losses);

// The entries of the rows, taken one row at a time as the file is split; the first row is taken
// as the header when it names an In column, else the columns are read in the header's order.
class MarkerRowReader {
public:
    explicit MarkerRowReader(const ClipLog& clip);

    // false when the row is malformed; Finish then gives the error, naming the line.
    bool Take(const MarkerRow& row);
    Imported Finish();

private:
    const ClipLog& m_clip;
    std::optional<FrameRate> m_rate;
    std::vector<int> m_columns = {0, 1, 2, 3, 4};
    bool m_sourceTimes = false;  // the in and out columns hold source times (no clip-relative ones)
    bool m_first = true;
    std::vector<FoundEntry> m_found;
    std::vector<Loss> m_losses;
    std::string m_error;
};

}  // namespace workstation::exchange
