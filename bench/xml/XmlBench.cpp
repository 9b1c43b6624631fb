// The TongGao document's build and parse of a full record, against the
// floor: Xerces-C parsing the same text with a parser made once.

#include <benchmark/benchmark.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "tonggao/TongGaoXml.h"

namespace {

namespace xc = XERCES_CPP_NAMESPACE;

TongGaoData FullRecord()
{
    TongGaoData data;
    data.guidID = GuidFromText(u"ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB");
    data.strTongGaoTitle = u"市政府召开新闻发布会 & <城市交通规划> \"草案\"";
    data.strTongGaoID = u"TG-2007-0723-001";
    data.strWhere = u"市政府新闻中心\r\n二楼";
    data.strWhat = u"发布城市交通规划，征求市民意见";
    data.strWhy = u"交通拥堵日益严重";
    data.strWho = u"副市长 王明";
    data.strBelongColumn = u"晚间新闻";
    data.strBelongColID = u"COL-0007";
    data.strBelongUser = u"新闻编辑部";
    data.strBelongUserID = u"USR-0042";
    data.strEditor = u"李华";
    data.strReporter = u"张强";
    const SYSTEMTIME st = {2007, 7, 1, 23, 9, 30, 15, 0};
    data.odtWhen.status = DateTimeFromSystemTime(st, data.odtWhen) ? DateTimeValue::valid : DateTimeValue::invalid;
    data.dwChildTaskType = 3;
    data.enumIngsetStatus = 2;
    data.enumEidtStatus = 3;
    data.enumPackStatus = 4;
    data.enumBroadStatus = 5;
    data.enumCatalogStatus = 6;
    return data;
}

const CString& FullText()
{
    static const CString strXml = [] {
        CString str;
        BuildTongGaoXml(FullRecord(), str);
        return str;
    }();
    return strXml;
}

void BM_BuildTongGaoXml(benchmark::State& state)
{
    const TongGaoData data = FullRecord();
    for (auto _ : state) {
        CString strXml;
        benchmark::DoNotOptimize(BuildTongGaoXml(data, strXml));
        benchmark::DoNotOptimize(strXml.GetString());
    }
}
BENCHMARK(BM_BuildTongGaoXml);

void BM_ParseTongGaoXml(benchmark::State& state)
{
    const CString& strXml = FullText();
    for (auto _ : state) {
        TongGaoData data;
        benchmark::DoNotOptimize(ParseTongGaoXml(data, strXml));
        benchmark::DoNotOptimize(data.strTongGaoTitle.GetString());
    }
}
BENCHMARK(BM_ParseTongGaoXml);

void BM_BuildAndParseTongGaoXml(benchmark::State& state)
{
    const TongGaoData data = FullRecord();
    for (auto _ : state) {
        CString strXml;
        BuildTongGaoXml(data, strXml);
        TongGaoData back;
        benchmark::DoNotOptimize(ParseTongGaoXml(back, strXml));
    }
}
BENCHMARK(BM_BuildAndParseTongGaoXml);

// The floor: the same UTF-16 text through a parser made once, to a DOM.
void BM_BareXercesParse(benchmark::State& state)
{
    xc::XMLPlatformUtils::Initialize();
    const CString& strXml = FullText();
    {
        xc::XercesDOMParser parser;
        for (auto _ : state) {
            xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(strXml.GetString()),
                                         static_cast<XMLSize_t>(strXml.GetLength()) * sizeof(XMLCh), u"bench", false);
            source.setEncoding(xc::XMLUni::fgXMLChEncodingString);
            parser.parse(source);
            benchmark::DoNotOptimize(parser.getDocument());
        }
    }
    state.counters["chars"] = strXml.GetLength();
}
BENCHMARK(BM_BareXercesParse);

// For comparison: the same 22 elements and 21 attributes made directly
// through the library's DOM, without the component or the field texts. The
// library's DOM calls cost about half a bare parse by themselves, nearly all
// in its casts between node interfaces; the component links fresh elements
// and new attributes directly (platform/XercesDomLinks.h) and so builds the
// whole document, texts and serialization included, for less than this.
void BM_BareXercesDomBuild(benchmark::State& state)
{
    xc::XMLPlatformUtils::Initialize();
    static const char16_t* const kNames[] = {
        u"guidID",           u"strTongGaoTitle",  u"strTongGaoID",    u"odtCreateTime",  u"strWhere",
        u"strWhat",          u"strWhy",           u"strWho",          u"odtWhen",        u"strBelongColumn",
        u"strBelongColID",   u"strBelongUser",    u"strBelongUserID", u"strEditor",      u"strReporter",
        u"dwChildTaskType",  u"enumIngsetStatus", u"enumEidtStatus",  u"enumPackStatus", u"enumBroadStatus",
        u"enumCatalogStatus"};
    xc::DOMImplementation* pImpl = xc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    for (auto _ : state) {
        xc::DOMDocument* pDoc = pImpl->createDocument();
        pDoc->appendChild(pDoc->createProcessingInstruction(u"xml", u" version=\"1.0\" encoding=\"UTF-16\" "));
        xc::DOMElement* pRoot = pDoc->createElement(u"TongGaoData");
        pDoc->appendChild(pRoot);
        for (const char16_t* pszName : kNames) {
            xc::DOMElement* pElement = pDoc->createElement(pszName);
            pRoot->appendChild(pElement);
            pElement->setAttribute(u"Value", u"2007-07-23 09:30:15");
        }
        benchmark::DoNotOptimize(pDoc);
        pDoc->release();
    }
}
BENCHMARK(BM_BareXercesDomBuild);

}  // namespace
