#pragma once

// The framework's template arrays. Like the framework's own, an array keeps
// its element pointer and its signed 32-bit count as its first data members,
// after the virtual table pointer; records the host hands over by memory
// layout point at arrays of this kind.

#include <cassert>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray& other) { Copy(other); }
    CArray& operator=(const CArray& other) {
        if (this != &other) Copy(other);
        return *this;
    }
    ~CArray() override { RemoveAll(); }

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    int GetUpperBound() const { return m_nSize - 1; }

    TYPE* GetData() { return m_pData; }
    const TYPE* GetData() const { return m_pData; }

    const TYPE& GetAt(int nIndex) const {
        assert(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }
    TYPE& ElementAt(int nIndex) {
        assert(nIndex >= 0 && nIndex < m_nSize);
        return m_pData[nIndex];
    }
    void SetAt(int nIndex, ARG_TYPE newElement) { ElementAt(nIndex) = newElement; }
    TYPE& operator[](int nIndex) { return ElementAt(nIndex); }
    const TYPE& operator[](int nIndex) const { return GetAt(nIndex); }

    // Appends at the end and returns the new element's index. The new element may be a copy of
    // one of this array's own (arr.Add(arr[i])).
    int Add(ARG_TYPE newElement) { return Emplace(newElement); }
    // A temporary is moved in, not copied.
    int Add(TYPE&& newElement) requires std::is_reference_v<ARG_TYPE> { return Emplace(std::move(newElement)); }

    void InsertAt(int nIndex, ARG_TYPE newElement) {
        assert(nIndex >= 0 && nIndex <= m_nSize);
        // The new element is appended and then swapped down to its place: inserting x at 1 in a,
        // b, c gives a b c x, then a b x c, then a x b c. With nIndex equal to the count it stays
        // at the end.
        Add(newElement);
        for (int i = m_nSize - 1; i > nIndex; --i) std::swap(m_pData[i], m_pData[i - 1]);
    }

    // Removes nCount elements at nIndex; the later elements move down.
    void RemoveAt(int nIndex, int nCount = 1) {
        assert(nIndex >= 0 && nCount >= 0 && nIndex + nCount <= m_nSize);
        for (int i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = std::move(m_pData[i + nCount]);
        // After the moves the last nCount slots still hold live, moved-from objects. RemoveAt(1,
        // 2) on five elements moves 3 and 4 down to 1 and 2, then destroys slots 3 and 4.
        for (int i = m_nSize - nCount; i < m_nSize; ++i) m_pData[i].~TYPE();
        m_nSize -= nCount;
    }

    void RemoveAll() {
        for (int i = 0; i < m_nSize; ++i) m_pData[i].~TYPE();
        ::operator delete(static_cast<void*>(m_pData));
        m_pData = nullptr;
        m_nSize = 0;
        m_nMaxSize = 0;
    }

    void SetSize(int nNewSize) {
        assert(nNewSize >= 0);
        if (nNewSize < m_nSize) {
            RemoveAt(nNewSize, m_nSize - nNewSize);
            return;
        }
        Reserve(nNewSize);
        while (m_nSize < nNewSize) new (&m_pData[m_nSize++]) TYPE();
    }

    void Copy(const CArray& src) {
        // The old elements go first, so src must be another array; operator= checks for that.
        RemoveAll();
        Reserve(src.m_nSize);
        for (int i = 0; i < src.m_nSize; ++i) new (&m_pData[i]) TYPE(src.m_pData[i]);
        m_nSize = src.m_nSize;
    }

    // src may be this array itself: its count is taken before it grows.
    int Append(const CArray& src) {
        const int old = m_nSize;
        const int nCount = src.m_nSize;
        Reserve(m_nSize + nCount);
        for (int i = 0; i < nCount; ++i) new (&m_pData[m_nSize++]) TYPE(src.m_pData[i]);
        return old;
    }

protected:
    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    // Slots from m_nSize up to this capacity are allocated but hold no objects.
    int m_nMaxSize = 0;

private:
    // The argument is read before the old storage is released, since it may live there.
    template <class ARG>
    int Emplace(ARG&& arg) {
        if (m_nSize == m_nMaxSize) {
            const int newMax = GrownCapacity(m_nSize + 1);
            TYPE* pNew = Allocate(newMax);
            new (&pNew[m_nSize]) TYPE(std::forward<ARG>(arg));
            MoveTo(pNew, newMax);
        } else {
            new (&m_pData[m_nSize]) TYPE(std::forward<ARG>(arg));
        }
        return m_nSize++;
    }

    void Reserve(int nCapacity) {
        if (nCapacity <= m_nMaxSize) return;
        const int newMax = GrownCapacity(nCapacity);
        MoveTo(Allocate(newMax), newMax);
    }

    int GrownCapacity(int nCapacity) const {
        const int grow = m_nMaxSize < 4 ? 4 : m_nMaxSize;
        return m_nMaxSize + grow > nCapacity ? m_nMaxSize + grow : nCapacity;
    }

    static TYPE* Allocate(int nCapacity) {
        return static_cast<TYPE*>(::operator new(sizeof(TYPE) * static_cast<size_t>(nCapacity)));
    }

    // Moves the elements into pNew, which holds nCapacity, and releases the old storage.
    void MoveTo(TYPE* pNew, int nCapacity) {
        for (int i = 0; i < m_nSize; ++i) {
            new (&pNew[i]) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
        ::operator delete(static_cast<void*>(m_pData));
        m_pData = pNew;
        m_nMaxSize = nCapacity;
    }
};

// The base Add is named again because the overload below would otherwise hide it.
class CStringArray : public CArray<CString, const CString&> {
public:
    using CArray<CString, const CString&>::Add;
    int Add(LPCWSTR psz) { return CArray<CString, const CString&>::Add(CString(psz)); }
};

using CDWordArray = CArray<DWORD, DWORD>;
