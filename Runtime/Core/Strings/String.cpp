/*
 * Implements a string whose text lives in one of three places: inside the object, in a heap block
 * it owns, or in outside text it only borrows. A null m_Data means inline; otherwise a non-zero
 * m_Store.capacity means owned and zero means borrowed. Code that writes characters first copies
 * borrowed text into the string's own storage, so the outside text stays unchanged. A block is
 * released under the label it was allocated with, which shapes move and swap. The free functions
 * after the class code cover concatenation, hashing, trimming, ASCII case changes and path tests.
 */
#include "Runtime/Core/Strings/String.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>

namespace core
{
namespace
{
constexpr size_t kBlockAlignment = 16;

// Tells whether a source pointer aliases the string's own text. The end is exclusive, so a size of
// 0 gives false.
bool PointsInto(const char* p, const char* begin, size_t size)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t b = reinterpret_cast<uintptr_t>(begin);
    return a >= b && a < b + size;
}

// Capacities leave out the terminator throughout, so the extra byte is added here and again at the
// realloc calls.
char* AllocateBlock(size_t capacity, MemLabel label)
{
    return static_cast<char*>(MallocWithLabel(capacity + 1, kBlockAlignment, label, kAllocateOptionNone, "", __LINE__));
}
} // namespace

basic_string::basic_string(const basic_string& other, size_t pos, size_t count) : basic_string(other.m_Label)
{
    // Clamping keeps the unsigned subtraction below from wrapping. For "abcdef", pos 4 and count
    // 10 give left = 2 and "ef"; pos 9 gives an empty string.
    if (pos > other.m_Size)
        pos = other.m_Size;
    const size_t left = other.m_Size - pos;
    assign(other.c_str() + pos, count < left ? count : left);
}

basic_string::basic_string(basic_string&& other) noexcept
    : m_Data(other.m_Data), m_Store(other.m_Store), m_Size(other.m_Size), m_Label(other.m_Label)
{
    // The source becomes an empty inline string that keeps its label, so its destructor has no
    // block to free.
    other.m_Data = nullptr;
    other.m_Store.capacity = 0;
    other.m_Size = 0;
}

basic_string::~basic_string()
{
    free_block();
}

// Leaves the fields as they were, so a caller other than the destructor must overwrite m_Data
// straight afterwards.
void basic_string::free_block() noexcept
{
    if (owns_data())
        FreeWithLabel(m_Data, m_Label);
}

size_t basic_string::effective_capacity() const noexcept
{
    if (m_Data == nullptr)
        return kInlineCapacity;
    // Borrowed text reports its size as its capacity, so growth forces a copy. An equal or smaller
    // size passes the capacity check, which is why resize, reserve and assign also ask
    // is_borrowed().
    return m_Store.capacity != 0 ? m_Store.capacity : m_Size;
}

size_t basic_string::capacity() const noexcept
{
    return effective_capacity();
}

basic_string& basic_string::operator=(const basic_string& other)
{
    if (this == &other)
        return *this;
    // Copying a borrowed string shares the outside text instead of duplicating it, so that text
    // has to outlive both strings.
    if (other.is_borrowed())
        return assign_external(other.m_Data, other.m_Size);
    return assign(other.c_str(), other.m_Size);
}

basic_string& basic_string::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // An owned block can only change hands under the same label; the label never changes here.
    if (other.owns_data() && other.m_Label != m_Label)
    {
        assign(other.c_str(), other.m_Size);
        return *this;
    }
    free_block();
    m_Data = other.m_Data;
    m_Store = other.m_Store;
    m_Size = other.m_Size;
    other.m_Data = nullptr;
    other.m_Store.capacity = 0;
    other.m_Size = 0;
    return *this;
}

// The pointer holds until the storage next changes. Borrowed text is copied first, even if the
// caller ends up writing nothing.
char* basic_string::mutable_begin()
{
    if (is_borrowed())
        reallocate(m_Size);
    return m_Data ? m_Data : m_Store.inlineChars;
}

void basic_string::reallocate(size_t n)
{
    // Never truncates: a request below the current size is raised to it. The size itself does not
    // change here.
    if (n < m_Size)
        n = m_Size;
    if (m_Data == nullptr)
    {
        if (n <= kInlineCapacity)
            return;
        char* block = AllocateBlock(n, m_Label);
        memcpy(block, m_Store.inlineChars, m_Size + 1);
        m_Data = block;
        m_Store.capacity = n;
        return;
    }
    if (m_Store.capacity != 0)
    {
        m_Data = static_cast<char*>(
            ReallocWithLabel(m_Data, n + 1, kBlockAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
        m_Store.capacity = n;
        return;
    }
    // Borrowed: copy out, never write into or free the borrowed text.
    const char* borrowed = m_Data;
    if (n <= kInlineCapacity)
    {
        m_Data = nullptr;
        // Copies only m_Size characters and writes the NUL separately, so the borrowed text need
        // not be terminated here.
        memcpy(m_Store.inlineChars, borrowed, m_Size);
        m_Store.inlineChars[m_Size] = 0;
        return;
    }
    char* block = AllocateBlock(n, m_Label);
    memcpy(block, borrowed, m_Size);
    block[m_Size] = 0;
    m_Data = block;
    m_Store.capacity = n;
}

// The source may lie inside this string. Such a part is cut at the current end and, unless
// borrowed, moved to the front in place: for "abcdef", p at "cd" with n = 2 leaves "cd".
basic_string& basic_string::assign(const char* p, size_t n)
{
    char* begin = m_Data ? m_Data : m_Store.inlineChars;
    if (n != 0 && PointsInto(p, begin, m_Size))
    {
        const size_t left = static_cast<size_t>(begin + m_Size - p);
        if (n > left)
            n = left;
        if (!is_borrowed())
        {
            if (p != begin)
                memmove(begin, p, n);
            begin[n] = 0;
            m_Size = n;
            return *this;
        }
        // Borrowed text stays untouched: fall through and copy the part into own storage.
    }
    else if (!is_borrowed() && effective_capacity() >= n)
    {
        if (n != 0)
            memmove(begin, p, n);
        begin[n] = 0;
        m_Size = n;
        return *this;
    }

    // Allocate the new storage before releasing the old one, the source may live in it.
    char* oldBlock = owns_data() ? m_Data : nullptr;
    if (n <= kInlineCapacity)
    {
        // The characters pass through a temporary so that the source is fully read before m_Store
        // is overwritten.
        char tmp[kInlineCapacity + 1];
        if (n != 0)
            memcpy(tmp, p, n);
        m_Data = nullptr;
        m_Store.capacity = 0;
        memcpy(m_Store.inlineChars, tmp, n);
        m_Store.inlineChars[n] = 0;
    }
    else
    {
        char* block = AllocateBlock(n, m_Label);
        memcpy(block, p, n);
        block[n] = 0;
        m_Data = block;
        m_Store.capacity = n;
    }
    m_Size = n;
    if (oldBlock != nullptr)
        FreeWithLabel(oldBlock, m_Label);
    return *this;
}

basic_string& basic_string::assign_external(const char* p, size_t n)
{
    // The old block goes first, so p must not point into it. The new text is not copied and must
    // stay alive while it is borrowed.
    free_block();
    if (p == nullptr)
    {
        m_Data = nullptr;
        m_Store.capacity = 0;
        m_Size = 0;
        return *this;
    }
    m_Data = const_cast<char*>(p);
    m_Store.capacity = 0;
    m_Size = n;
    return *this;
}

basic_string& basic_string::append(const char* p, size_t n)
{
    if (n == 0)
        return *this;
    const char* oldBegin = c_str();
    const size_t s = m_Size;
    const bool inside = PointsInto(p, oldBegin, s);
    // Resizing can move or free the text p points into, so its position is saved as an offset and
    // turned back into a pointer afterwards.
    const size_t offset = inside ? static_cast<size_t>(p - oldBegin) : 0;
    resize(s + n, true);
    char* begin = m_Data ? m_Data : m_Store.inlineChars;
    if (inside)
        p = begin + offset;
    memmove(begin + s, p, n);
    return *this;
}

basic_string& basic_string::append(size_t count, char c)
{
    if (count == 0)
        return *this;
    const size_t s = m_Size;
    resize(s + count, true);
    memset(mutable_begin() + s, c, count);
    return *this;
}

void basic_string::resize(size_t m, bool grow)
{
    const size_t c = effective_capacity();
    if (c < m)
    {
        size_t target = m;
        // Doubling keeps repeated appends from reallocating each time. With capacity 30, a size of
        // 31 allocates 60, while a size of 100 allocates exactly 100.
        if (grow && 2 * c > m)
            target = 2 * c;
        reallocate(target);
    }
    else if (is_borrowed())
        reallocate(m_Size);
    char* begin = m_Data ? m_Data : m_Store.inlineChars;
    // Characters between the old size and m are not set here; the callers that grow the string
    // fill them in.
    begin[m] = 0;
    m_Size = m;
}

void basic_string::resize(size_t m, char fill)
{
    const size_t old = m_Size;
    resize(m, false);
    if (m > old)
        memset(mutable_begin() + old, fill, m - old);
}

void basic_string::reserve(size_t n)
{
    const size_t c = effective_capacity();
    // A borrowed string asked for exactly its size still gets its own copy, since its reported
    // capacity is not writable.
    if (n > c || (n == c && is_borrowed()))
        reallocate(n);
}

basic_string& basic_string::erase(size_t pos, size_t count)
{
    if (pos > m_Size)
        return *this;
    const size_t left = m_Size - pos;
    const size_t k = count < left ? count : left;
    if (k == 0)
        return *this;
    char* begin = mutable_begin();
    // For "abcdef" with pos 2 and count 3, left is 4 and k is 3, so the single "f" moves to index
    // 2 and leaves "abf".
    memmove(begin + pos, begin + pos + k, left - k);
    m_Size -= k;
    begin[m_Size] = 0;
    return *this;
}

basic_string& basic_string::replace(size_t pos, size_t count, const char* p, size_t n)
{
    if (pos > m_Size)
        pos = m_Size;
    const size_t left = m_Size - pos;
    if (count > left)
        count = left;
    // Building the result separately lets p point into this string, because the old text stays
    // intact until the swap. "abcdef" with pos 1, count 2 and "XYZ" becomes "aXYZdef", size 6 - 2
    // + 3 = 7.
    basic_string result(m_Label);
    result.reserve(m_Size - count + n);
    result.append(c_str(), pos);
    result.append(p, n);
    result.append(c_str() + pos + count, m_Size - pos - count);
    swap(result);
    return *this;
}

basic_string& basic_string::insert(size_t pos, const char* p, size_t n)
{
    return replace(pos, 0, p, n);
}

basic_string& basic_string::insert(size_t pos, size_t count, char c)
{
    basic_string fill(count, c, m_Label);
    return replace(pos, 0, fill.c_str(), fill.size());
}

void basic_string::deallocate() noexcept
{
    free_block();
    m_Data = nullptr;
    m_Store.capacity = 0;
    m_Size = 0;
}

void basic_string::swap(basic_string& other) noexcept
{
    char* d = m_Data;
    Store st = m_Store;
    size_t s = m_Size;
    MemLabel l = m_Label;
    m_Data = other.m_Data;
    m_Store = other.m_Store;
    m_Size = other.m_Size;
    // Labels travel with their blocks, so each block is still freed under its own label. Move
    // assignment differs: there the target keeps its label.
    m_Label = other.m_Label;
    other.m_Data = d;
    other.m_Store = st;
    other.m_Size = s;
    other.m_Label = l;
}

void basic_string::shrink_to_fit()
{
    // Inline and borrowed strings have no block to shrink.
    if (!owns_data() || m_Store.capacity == m_Size)
        return;
    if (m_Size <= kInlineCapacity)
    {
        char* block = m_Data;
        m_Data = nullptr;
        m_Store.capacity = 0;
        memcpy(m_Store.inlineChars, block, m_Size);
        m_Store.inlineChars[m_Size] = 0;
        FreeWithLabel(block, m_Label);
        return;
    }
    m_Data = static_cast<char*>(
        ReallocWithLabel(m_Data, m_Size + 1, kBlockAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
    m_Store.capacity = m_Size;
}

int basic_string::compare(const char* s, size_t n) const noexcept
{
    // Bytes compare as unsigned, so values from 0x80 up sort after ASCII whatever the signedness
    // of char.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    const size_t common = m_Size < n ? m_Size : n;
    for (size_t i = 0; i < common; ++i)
    {
        if (a[i] != b[i])
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    }
    // With equal common parts the length decides: sizes 3 and 5 give -2. The sign is right while
    // the lengths differ by less than 2^31.
    return static_cast<int>(static_cast<uint32_t>(m_Size - n));
}

size_t basic_string::find(const char* needle, size_t start, size_t length) const noexcept
{
    if (length == 0)
        return start;
    // Testing start first keeps m_Size - start from wrapping, and a length that passes keeps last
    // from wrapping too. For "lo" in "hello", last is 3, where the match is found.
    if (start > m_Size || length > m_Size - start)
        return npos;
    const char* s = c_str();
    const size_t last = m_Size - length;
    for (size_t i = start; i <= last; ++i)
    {
        if (s[i] == needle[0] && memcmp(s + i + 1, needle + 1, length - 1) == 0)
            return i;
    }
    return npos;
}

size_t basic_string::find(char c, size_t start) const noexcept
{
    if (start >= m_Size)
        return npos;
    const void* hit = memchr(c_str() + start, c, m_Size - start);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - c_str()) : npos;
}

size_t basic_string::rfind(const char* needle, size_t start, size_t length) const noexcept
{
    if (length > m_Size)
        return npos;
    size_t i = m_Size - length;
    // start is the highest index at which a match may begin; npos searches from the end.
    if (start < i)
        i = start;
    const char* s = c_str();
    for (;;)
    {
        if (memcmp(s + i, needle, length) == 0)
            return i;
        // Zero is tested before the decrement because an unsigned index would wrap instead of
        // going negative.
        if (i == 0)
            return npos;
        --i;
    }
}

size_t basic_string::rfind(char c, size_t start) const noexcept
{
    if (m_Size == 0)
        return npos;
    size_t i = start < m_Size - 1 ? start : m_Size - 1;
    const char* s = c_str();
    for (;;)
    {
        if (s[i] == c)
            return i;
        if (i == 0)
            return npos;
        --i;
    }
}

size_t basic_string::find_first_of(const char* set, size_t start) const noexcept
{
    const char* s = c_str();
    // strchr also finds the set's terminator, so a zero byte in the text is excluded explicitly.
    // The two not_of searches treat it as outside the set.
    for (size_t i = start; i < m_Size; ++i)
        if (s[i] != 0 && strchr(set, s[i]) != nullptr)
            return i;
    return npos;
}

size_t basic_string::find_last_of(const char* set, size_t start) const noexcept
{
    if (m_Size == 0)
        return npos;
    const char* s = c_str();
    // Clamping to the last index before adding 1 keeps a start of npos from overflowing.
    for (size_t i = (start < m_Size - 1 ? start : m_Size - 1) + 1; i-- > 0;)
        if (s[i] != 0 && strchr(set, s[i]) != nullptr)
            return i;
    return npos;
}

size_t basic_string::find_first_not_of(const char* set, size_t start) const noexcept
{
    const char* s = c_str();
    for (size_t i = start; i < m_Size; ++i)
        if (s[i] == 0 || strchr(set, s[i]) == nullptr)
            return i;
    return npos;
}

size_t basic_string::find_last_not_of(const char* set, size_t start) const noexcept
{
    if (m_Size == 0)
        return npos;
    const char* s = c_str();
    for (size_t i = (start < m_Size - 1 ? start : m_Size - 1) + 1; i-- > 0;)
        if (s[i] == 0 || strchr(set, s[i]) == nullptr)
            return i;
    return npos;
}

bool operator<(const basic_string& a, const basic_string& b) noexcept
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int c = memcmp(a.c_str(), b.c_str(), common);
    if (c != 0)
        return c < 0;
    // With an equal common part the shorter string sorts first, so "ab" comes before "abc".
    return a.size() < b.size();
}

namespace
{
basic_string Concat(MemLabel label, const char* a, size_t na, const char* b, size_t nb)
{
    basic_string r(label);
    // Reserving the full length first means at most one allocation for both parts.
    r.reserve(na + nb);
    r.assign(a, na);
    r.append(b, nb);
    return r;
}
} // namespace

basic_string operator+(const basic_string& a, const basic_string& b)
{
    return Concat(a.get_memory_label(), a.c_str(), a.size(), b.c_str(), b.size());
}
basic_string operator+(const basic_string& a, const char* b)
{
    return Concat(a.get_memory_label(), a.c_str(), a.size(), b, strlen(b));
}
basic_string operator+(const char* a, const basic_string& b)
{
    // The left operand is a plain pointer without a label, so the result takes the right one's.
    return Concat(b.get_memory_label(), a, strlen(a), b.c_str(), b.size());
}
basic_string operator+(const basic_string& a, char b)
{
    return Concat(a.get_memory_label(), a.c_str(), a.size(), &b, 1);
}
basic_string operator+(basic_string&& a, const basic_string& b)
{
    a.append(b);
    // A named rvalue reference is an lvalue, so without the cast the return would copy instead of
    // handing over the storage.
    return static_cast<basic_string&&>(a);
}
basic_string operator+(basic_string&& a, const char* b)
{
    a.append(b);
    return static_cast<basic_string&&>(a);
}
basic_string operator+(basic_string&& a, char b)
{
    a.push_back(b);
    return static_cast<basic_string&&>(a);
}

// This is 32-bit FNV-1a: XOR first, then multiply, wrapping modulo 2^32. Empty input returns the
// starting value, 2166136261.
uint32_t HashString(const char* p, size_t n) noexcept
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
    {
        // Without the unsigned cast, bytes from 0x80 up would sign-extend where char is signed and
        // give another hash.
        h ^= static_cast<unsigned char>(p[i]);
        h *= 16777619u;
    }
    return h;
}
} // namespace core

core::string JoinCStrings(const char* a, const char* b)
{
    return core::string(a) + b;
}

core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b)
{
    core::string r(a);
    // The separator appears only between two non-empty parts, so "a" joined with an empty string
    // stays "a".
    if (!a.empty() && !b.empty())
        r.append(separator);
    r.append(b);
    return r;
}

core::string Trim(const core::string& s, const char* set)
{
    const size_t first = s.find_first_not_of(set);
    if (first == core::string::npos)
        return core::string();
    // A character outside the set exists by now, so last is at least first. Trimming spaces from "
    // ab " gives first = 2, last = 3 and length 2.
    const size_t last = s.find_last_not_of(set);
    return core::string(s, first, last - first + 1);
}

core::string ToLower(const core::string& s)
{
    core::string r(s);
    ToLowerInplace(r);
    return r;
}

void ToLowerInplace(core::string& s)
{
    const size_t n = s.size();
    char* p = s.mutable_begin();
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = static_cast<char>(p[i] + 32);
}

core::string ToUpper(const core::string& s)
{
    core::string r(s);
    const size_t n = r.size();
    char* p = r.mutable_begin();
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = static_cast<char>(p[i] - 32);
    return r;
}

namespace
{
inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
} // namespace

bool BeginsWithPath(const core::string& s, const char* prefix)
{
    const size_t n = strlen(prefix);
    if (s.size() < n)
        return false;
    // Returns early because the last line reads prefix[n - 1].
    if (n == 0)
        return true;
    const char* p = s.c_str();
    for (size_t i = 0; i < n; ++i)
        if (AsciiLower(p[i]) != AsciiLower(prefix[i]))
            return false;
    // The match must end at a path boundary: "Assets/Tex" matches "assets/tex/a" but not
    // "Assets/Textures", where p[10] is 't'. Only '/' counts as a separator.
    return n == s.size() || p[n] == '/' || prefix[n - 1] == '/';
}

bool BeginsWith(const char* s, const char* prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const char* s, const char* suffix)
{
    const size_t n = strlen(s);
    const size_t m = strlen(suffix);
    // The length test comes first so that s + n - m cannot fall before the start of s.
    return m <= n && memcmp(s + n - m, suffix, m) == 0;
}

void ReplaceBackslashesWithSlashes(core::string& s)
{
    // Checking first spares borrowed text a copy when there is nothing to replace.
    if (s.find('\\') == core::string::npos)
        return;
    char* p = s.mutable_begin();
    for (size_t i = 0, n = s.size(); i < n; ++i)
        if (p[i] == '\\')
            p[i] = '/';
}
