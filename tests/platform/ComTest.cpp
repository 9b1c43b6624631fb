#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Com.h"
#include "platform/ComVariant.h"
#include "platform/MsXml.h"

namespace {

// A class of the tests' own, to register and unregister freely.
const CLSID kTestClsid = {0x1E2D3C4B, 0x5A69, 0x4788, {0x97, 0xA6, 0xB5, 0xC4, 0xD3, 0xE2, 0xF1, 0x00}};

class CCountedObject final : public IUnknown {
public:
    static std::atomic<int> s_nLive;
    CCountedObject() { ++s_nLive; }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown)
            return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_cRef; }
    ULONG Release() override
    {
        const ULONG c = --m_cRef;
        if (c == 0)
            delete this;
        return c;
    }

private:
    // Private, so the object can't be placed on the stack or deleted from outside; Release is the
    // one way to end it.
    ~CCountedObject() { --s_nLive; }
    std::atomic<ULONG> m_cRef{1};
};
std::atomic<int> CCountedObject::s_nLive{0};

HRESULT CreateCounted(REFIID riid, LPVOID* ppv)
{
    auto* p = new CCountedObject;
    const HRESULT hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
}

}  // namespace

TEST(Com, ProgIdAndClassStringLookups)
{
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"MSXML.domdocument", &clsid));
    EXPECT_EQ(CLSID_DOMDocument, clsid);
    clsid = GUID_NULL;
    EXPECT_EQ(S_OK, CLSIDFromProgID(u"msxml.DOMDocument", &clsid)) << "ProgIDs ignore case";
    EXPECT_EQ(CLSID_DOMDocument, clsid);

    struct Case {
        LPCOLESTR psz;
        HRESULT hr;
    };
    const Case cases[] = {
        {u"{2933BF90-7B36-11D2-B20E-00C04F983E60}", S_OK},
        {u"{2933bf90-7b36-11d2-b20e-00c04f983e60}", S_OK},
        {u"MSXML.domdocument", S_OK},
        {u"2933BF90-7B36-11D2-B20E-00C04F983E60", CO_E_CLASSSTRING},
        {u"{2933BF90-7B36-11D2-B20E-00C04F983E6}", CO_E_CLASSSTRING},
        {u"{2933BF90-7B36-11D2-B20E-00C04F983E6G}", CO_E_CLASSSTRING},
        {u"{2933BF90+7B36-11D2-B20E-00C04F983E60}", CO_E_CLASSSTRING},
        {u"{2933BF90-7B36-11D2-B20E-00C04F983E60", CO_E_CLASSSTRING},
        {u"No.Such.Class", CO_E_CLASSSTRING},
        {u"", CO_E_CLASSSTRING},
    };
    for (const auto& c : cases) {
        clsid = GUID_NULL;
        EXPECT_EQ(c.hr, CLSIDFromString(c.psz, &clsid)) << CString(c.psz).ToUtf8();
        if (c.hr == S_OK) {
            EXPECT_EQ(CLSID_DOMDocument, clsid);
        }
    }
    EXPECT_EQ(E_INVALIDARG, CLSIDFromString(nullptr, &clsid));
    EXPECT_EQ(E_INVALIDARG, CLSIDFromProgID(u"MSXML.domdocument", nullptr));
}

TEST(Com, CreationRulesAndFailures)
{
    LPVOID pv = reinterpret_cast<LPVOID>(1);
    IUnknown* pOuter = nullptr;
    {
        CComPtr<IUnknown> spOuter;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown,
                                         reinterpret_cast<LPVOID*>(&spOuter)));
        ASSERT_TRUE(spOuter);
        pOuter = spOuter;
        EXPECT_EQ(CLASS_E_NOAGGREGATION, CoCreateInstance(CLSID_DOMDocument, pOuter, CLSCTX_ALL, IID_IUnknown, &pv));
        EXPECT_EQ(nullptr, pv);
        EXPECT_EQ(S_OK, OleRun(spOuter));
    }
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &pv));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IID_IUnknown, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr));
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, kTestClsid, &pv));
    EXPECT_EQ(nullptr, pv);
    EXPECT_EQ(E_INVALIDARG, OleRun(nullptr));
}

TEST(Com, DocumentObjectAnswersItsInterfacesAndCounts)
{
    CComPtr<IXMLDOMDocument> spDoc;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                     reinterpret_cast<LPVOID*>(&spDoc)));
    CComPtr<IXMLDOMNode> spNode;
    EXPECT_EQ(S_OK, spDoc.QueryInterface(IID_IXMLDOMNode, &spNode));
    CComPtr<IXMLDOMElement> spElement;
    EXPECT_EQ(E_NOINTERFACE, spDoc.QueryInterface(IID_IXMLDOMElement, &spElement));
    EXPECT_FALSE(spElement);
    EXPECT_EQ(E_POINTER, spDoc->QueryInterface(IID_IUnknown, nullptr));
    // Two holders of the document: the count shows both.
    EXPECT_EQ(3u, spDoc->AddRef());
    EXPECT_EQ(2u, spDoc->Release());
}

TEST(Com, UnregisteredProgIdAndClassWithoutServer)
{
    struct SReregister {
        ~SReregister() { MsXmlRegisterServer(); }
    } reregister;
    ASSERT_EQ(S_OK, MsXmlUnregisterServer());
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID(u"MSXML.domdocument", &clsid));
    LPVOID pv = nullptr;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, &pv));
    EXPECT_EQ(S_FALSE, MsXmlUnregisterServer());

    // The ProgID names a class that nothing can create.
    ASSERT_EQ(S_OK, CoRegisterInprocClass(CLSID_DOMDocument, u"MSXML.domdocument", nullptr));
    EXPECT_EQ(S_OK, CLSIDFromProgID(u"MSXML.domdocument", &clsid));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &pv));

    ASSERT_EQ(S_OK, MsXmlRegisterServer());
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, &pv));
    ASSERT_NE(nullptr, pv);
    static_cast<IUnknown*>(pv)->Release();
}

TEST(Com, RegistryIsSafeFromManyThreads)
{
    std::atomic<bool> bStop{false};
    std::atomic<int> nFailures{0};
    std::vector<std::thread> creators;
    for (int t = 0; t < 4; ++t) {
        creators.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                CLSID clsid = GUID_NULL;
                if (CLSIDFromProgID(u"MSXML.domdocument", &clsid) != S_OK)
                    ++nFailures;
                CComPtr<IUnknown> spUnknown;
                if (CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<LPVOID*>(&spUnknown)) !=
                    S_OK)
                    ++nFailures;
                // The test class comes and goes: either answer is fine, a crash is not.
                CComPtr<IUnknown> spTest;
                const HRESULT hr =
                    CoCreateInstance(kTestClsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<LPVOID*>(&spTest));
                if (hr != S_OK && hr != REGDB_E_CLASSNOTREG)
                    ++nFailures;
            }
        });
    }
    std::thread registrar([&] {
        while (!bStop) {
            CoRegisterInprocClass(kTestClsid, u"Test.Counted", &CreateCounted);
            CoUnregisterInprocClass(kTestClsid);
        }
    });
    for (auto& t : creators)
        t.join();
    bStop = true;
    registrar.join();
    EXPECT_EQ(0, nFailures.load());
    EXPECT_EQ(0, CCountedObject::s_nLive.load());
}

TEST(ComVariant, StringsKeepTheirLengthAndConvert)
{
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR bstr = SysAllocStringLen(text, 3);
    ASSERT_NE(nullptr, bstr);
    EXPECT_EQ(3u, SysStringLen(bstr));
    EXPECT_EQ(0, bstr[3]);
    SysFreeString(bstr);
    EXPECT_EQ(0u, SysStringLen(nullptr));

    CComBSTR bstrCopy(CString(u"通稿"));
    EXPECT_EQ(2u, bstrCopy.Length());
    EXPECT_EQ(CString(u"通稿"), CComBSTR(bstrCopy).ToString());

    struct Case {
        VARIANT in;
        HRESULT hr;
        const char16_t* pszText;
    };
    auto make = [](VARTYPE vt, auto setter) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        setter(v);
        return v;
    };
    const Case cases[] = {
        {make(VT_I4, [](VARIANT& v) { v.lVal = -2147483647 - 1; }), S_OK, u"-2147483648"},
        {make(VT_UI4, [](VARIANT& v) { v.ulVal = 4294967295u; }), S_OK, u"4294967295"},
        {make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }), S_OK, u"-1"},
        {make(VT_R8, [](VARIANT& v) { v.dblVal = 0.5; }), S_OK, u"0.5"},
        {make(VT_EMPTY, [](VARIANT&) {}), S_OK, u""},
        {make(VT_NULL, [](VARIANT&) {}), DISP_E_TYPEMISMATCH, nullptr},
    };
    for (const auto& c : cases) {
        CComVariant out;
        EXPECT_EQ(c.hr, VariantChangeType(&out, &c.in, 0, VT_BSTR)) << c.in.vt;
        if (c.pszText) {
            ASSERT_EQ(VT_BSTR, out.vt);
            EXPECT_EQ(CString(c.pszText), CString(out.bstrVal, static_cast<int>(SysStringLen(out.bstrVal))));
        } else {
            EXPECT_EQ(VT_EMPTY, out.vt);
        }
    }

    CComVariant var(CString(u"42"));
    ASSERT_EQ(S_OK, var.ChangeType(VT_I4));
    EXPECT_EQ(VT_I4, var.vt);
    EXPECT_EQ(42, var.lVal);
    CComVariant bad(u"4x");
    EXPECT_EQ(DISP_E_TYPEMISMATCH, bad.ChangeType(VT_I4));
    EXPECT_EQ(VT_BSTR, bad.vt) << "a failed conversion leaves the variant as it was";
}
