#pragma once
// The two attributes a save writes, as the library benchmarks save them: a log of 10,000 entries
// in the content string's shape and a TongGao document. The variant digit changes one character
// of each, so that saves alternating between two variants always write new values.

#include <string>
#include <vector>

#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"

namespace workstation::bench {

constexpr int kLogEntries = 10000;

inline std::vector<workstation::library::ClipAttribute> SavedPair(int variant)
{
    std::u16string log;
    log.reserve(kLogEntries * 48);
    for (int i = 0; i < kLogEntries; ++i) {
        log += u"00:00:01:00|00:00:02:00|同期声：市民说新线路很方便|场记 近景 ";
        log += static_cast<char16_t>(u'0' + (i + variant) % 10);
        log += u';';
    }
    std::u16string info = u"<?xml version=\"1.0\"?><TongGaoData><strTongGaoTitle>城市防汛演练";
    info += static_cast<char16_t>(u'0' + variant);
    info += u"</strTongGaoTitle><strReporter>张强</strReporter></TongGaoData>";
    return {{workstation::library::kBasicInfoAttributeKey, info}, {workstation::library::kLogAttributeKey, log}};
}

}  // namespace workstation::bench
