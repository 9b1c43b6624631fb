#pragma once

// Host resource data: a clip's resource item with its reserved attribute
// strings, and the content string, the host's text form of a string array.
//
// Content string format
// ---------------------
// A string array of n strings s0 ... s(n-1) is written as
//
//     <n> ":" { <len(si)> ":" <si> }
//
// where <n> and <len> are decimal numbers without sign or leading zeros
// (ASCII digits, at most 9 of them) and <len> counts UTF-16 code units. Each
// string follows its length verbatim, so it may hold anything: line breaks,
// colons and digits, unpaired or paired surrogates, embedded NULs. The empty
// array is written as the empty text; the text "0:" reads as the empty array
// too. Example: { "ab", "", "x:y" } is "3:2:ab0:3:x:y".
//
// Reading a damaged text (cut short, a length past the end, a missing colon,
// a non-digit where a number belongs) gives the strings that were complete
// before the damage and never reads past the end of the text. Text after the
// last announced string is ignored and reported as damage.

#include <map>

#include "platform/CArray.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

class CKXResItemEx;

// Returns the content string of the array.
HOST_API CString KXEFormatContentString(CStringArray& arrStrings);

// Empties the array and fills it with the strings of the text. Returns 0 when
// the whole text was read, -1 when it was damaged (the array then holds the
// strings before the damage).
HOST_API LONG KXEParseContentString(CString& strText, CStringArray& arrStrings);

// A clip's resource item. Its reserved attribute strings are a map from key
// text (the module uses GUID texts) to value text. Setting a string changes
// only this object; CKXNleEInterface::SaveClip stores them.
class HOST_API CKXResItemEx {
public:
    explicit CKXResItemEx(const GUID& guidClip = GUID_NULL);
    virtual ~CKXResItemEx();

    // Sets strValue to the string stored under strKey and returns 0; when
    // nothing is stored, strValue is left as it is and 1 is returned.
    int GetAttriReservedString(CString strKey, CString& strValue);

    // Stores strValue under strKey and returns 0, or returns the refusal of
    // the host call hook and changes nothing.
    int SetAttriReservedString(CString strKey, CString strValue);

    const GUID& GetClipGUID() const { return m_guidClip; }
    const std::map<CString, CString>& GetAttributes() const { return m_mapAttributes; }
    void SetAttributes(const std::map<CString, CString>& mapAttributes) { m_mapAttributes = mapAttributes; }

private:
    GUID m_guidClip;
    std::map<CString, CString> m_mapAttributes;
};
