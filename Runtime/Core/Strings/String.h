/*
 * Keeps a string's storage state in m_Data and m_Store together: a null m_Data means inline text,
 * a non-null one with capacity 0 means borrowed text, and a non-null one with a nonzero capacity
 * means an owned block. Const reads go through c_str(), which picks the right address, while
 * non-const access goes through mutable_begin(). Many overloads for C strings, views and pointer
 * ranges only work out a length and forward to a pointer-and-length version. The equality
 * operators, the hashes and Split look at size and bytes alone, so storage state and label do not
 * change their results.
 */
#pragma once
// The engine's one string type. Up to 15 characters live inside the object; longer texts live in
// a 16-byte aligned block allocated under the string's own memory label; a string can also borrow
// characters it does not own until something writes to it. Content is bytes (UTF-8 by convention).
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace core
{
class basic_string
{
  public:
    // The standard container names let generic code and algorithms use the string. Note that
    // iterator is the writing kind, so asking a non-const string for one counts as write access.
    typedef char value_type;
    typedef size_t size_type;
    typedef char* iterator;
    typedef const char* const_iterator;
    static constexpr size_t npos = static_cast<size_t>(-1);
    static constexpr size_t kInlineCapacity = 15;
    static constexpr MemLabel kDefaultLabel = kMemString;

    // Zeroing capacity also zeroes the first eight inline bytes, because the two share storage.
    // That is what makes c_str() return a NUL-terminated empty text straight after construction.
    basic_string() noexcept : m_Data(nullptr), m_Size(0), m_Label(kDefaultLabel) { m_Store.capacity = 0; }
    explicit basic_string(MemLabel label) noexcept : m_Data(nullptr), m_Size(0), m_Label(label)
    {
        m_Store.capacity = 0;
    }
    // A null pointer is accepted here and becomes length 0, so strlen never sees it.
    basic_string(const char* s) : basic_string() { assign(s, s ? strlen(s) : 0); }
    basic_string(const char* s, size_t n, MemLabel label = kDefaultLabel) : basic_string(label) { assign(s, n); }
    // NUL-terminated text under a label constant (core::string(text, kMemFoo)). With a label held
    // in a plain integer use the three-argument form: an integer second argument is a length.
    basic_string(const char* s, MemLabelIdentifier label) : basic_string(static_cast<MemLabel>(label))
    {
        assign(s, s ? strlen(s) : 0);
    }
    // The half-open range [first, last) must lie in one array with last not before first;
    // otherwise the difference turns into a huge unsigned length.
    basic_string(const char* first, const char* last, MemLabel label) : basic_string(label)
    {
        assign(first, static_cast<size_t>(last - first));
    }
    // Passing a char selects the filling overload of resize, so the new characters are all c.
    basic_string(size_t count, char c, MemLabel label = kDefaultLabel) : basic_string(label) { resize(count, c); }
    explicit basic_string(std::string_view v, MemLabel label = kDefaultLabel) : basic_string(label)
    {
        assign(v.data(), v.size());
    }
    // The copy starts out under the source's label, whereas the next constructor lets the caller
    // choose another one.
    basic_string(const basic_string& other) : basic_string(other.m_Label) { *this = other; }
    basic_string(const basic_string& other, MemLabel label) : basic_string(label) { *this = other; }
    basic_string(const basic_string& other, size_t pos, size_t count = npos);
    basic_string(basic_string&& other) noexcept;
    ~basic_string();

    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const char* s) { return assign(s, s ? strlen(s) : 0); }
    basic_string& operator=(std::string_view v) { return assign(v.data(), v.size()); }
    // The address of the by-value parameter is enough, since it lives until assign returns.
    basic_string& operator=(char c) { return assign(&c, 1); }

    // Reading
    const char* c_str() const noexcept { return m_Data ? m_Data : m_Store.inlineChars; }
    const char* data() const noexcept { return c_str(); }
    // On a non-const string this overload wins even if the caller only reads, so borrowed text
    // gets copied. Use c_str() or a const reference to look without copying.
    char* data() { return mutable_begin(); }
    size_t size() const noexcept { return m_Size; }
    size_t length() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    size_t capacity() const noexcept;
    MemLabel get_memory_label() const noexcept { return m_Label; }
    // The three state tests exclude one another. Only m_Data decides the inline case, because
    // there the capacity field overlaps the characters and holds text, not a number.
    bool is_inline() const noexcept { return m_Data == nullptr; }
    // Capacity 0 marks characters the string does not own, so free_block and writers must not
    // treat them as its own block.
    bool is_borrowed() const noexcept { return m_Data != nullptr && m_Store.capacity == 0; }
    bool owns_data() const noexcept { return m_Data != nullptr && m_Store.capacity != 0; }

    const char* begin() const noexcept { return c_str(); }
    const char* end() const noexcept { return c_str() + m_Size; }
    // Writing access turns borrowed text into an owned copy first.
    char* mutable_begin();
    // mutable_begin() has to run before the end is formed: it may move the text, and an end
    // computed from the earlier address would belong to the old characters.
    char* mutable_end() { return mutable_begin() + m_Size; }
    char* begin() { return mutable_begin(); }
    char* end() { return mutable_end(); }

    char operator[](size_t i) const noexcept { return c_str()[i]; }
    // The index is not checked. The returned reference points into the current storage, so do not
    // keep it across a call that can change the size or move the text.
    char& operator[](size_t i) { return mutable_begin()[i]; }
    char at(size_t i) const noexcept { return c_str()[i]; }
    char front() const noexcept { return c_str()[0]; }
    // Requires a non-empty string: at size 0 the index m_Size - 1 wraps to the largest size_t.
    char back() const noexcept { return c_str()[m_Size - 1]; }

    // The view borrows from this string. For inline text it points into the object itself, so it
    // must not be used after the string is destroyed, moved or modified.
    operator std::string_view() const noexcept { return std::string_view(c_str(), m_Size); }
    std::string_view view() const noexcept { return std::string_view(c_str(), m_Size); }

    int compare(const basic_string& other) const noexcept { return compare(other.c_str(), other.m_Size); }
    // Here s must not be null, as strlen reads it directly. The same holds for the C-string forms
    // of find, append, insert and replace, unlike the constructor and assign, which take null as
    // empty.
    int compare(const char* s) const noexcept { return compare(s, strlen(s)); }
    int compare(const char* s, size_t n) const noexcept;

    // The last argument is the needle's length, not a limit on the range searched; the forwarding
    // overloads supply it with strlen or size().
    size_t find(const char* needle, size_t start, size_t length) const noexcept;
    size_t find(const char* needle, size_t start = 0) const noexcept { return find(needle, start, strlen(needle)); }
    size_t find(const basic_string& needle, size_t start = 0) const noexcept
    {
        return find(needle.c_str(), start, needle.size());
    }
    size_t find(char c, size_t start = 0) const noexcept;
    size_t rfind(const char* needle, size_t start, size_t length) const noexcept;
    size_t rfind(const char* needle, size_t start = npos) const noexcept
    {
        return rfind(needle, start, strlen(needle));
    }
    size_t rfind(const basic_string& needle, size_t start = npos) const noexcept
    {
        return rfind(needle.c_str(), start, needle.size());
    }
    size_t rfind(char c, size_t start = npos) const noexcept;
    size_t find_first_of(const char* set, size_t start = 0) const noexcept;
    size_t find_first_of(char c, size_t start = 0) const noexcept { return find(c, start); }
    size_t find_last_of(const char* set, size_t start = npos) const noexcept;
    size_t find_last_of(char c, size_t start = npos) const noexcept { return rfind(c, start); }
    size_t find_first_not_of(const char* set, size_t start = 0) const noexcept;
    size_t find_last_not_of(const char* set, size_t start = npos) const noexcept;

    basic_string substr(size_t pos, size_t count = npos) const { return basic_string(*this, pos, count); }

    // Writing
    basic_string& assign(const char* p, size_t n);
    basic_string& assign(const char* s) { return assign(s, s ? strlen(s) : 0); }
    basic_string& assign(const basic_string& s) { return *this = s; }
    basic_string& assign(const char* first, const char* last)
    {
        return assign(first, static_cast<size_t>(last - first));
    }
    // Refer to characters owned by someone else; they must outlive this string and its copies.
    basic_string& assign_external(const char* p, size_t n);
    basic_string& assign_external(const char* s) { return assign_external(s, strlen(s)); }
    basic_string& append(const char* p, size_t n);
    basic_string& append(const char* s) { return append(s, strlen(s)); }
    basic_string& append(const basic_string& s) { return append(s.c_str(), s.size()); }
    basic_string& append(std::string_view v) { return append(v.data(), v.size()); }
    basic_string& append(size_t count, char c);
    basic_string& append(const char* first, const char* last)
    {
        return append(first, static_cast<size_t>(last - first));
    }
    basic_string& operator+=(const basic_string& s) { return append(s.c_str(), s.size()); }
    basic_string& operator+=(const char* s) { return append(s, strlen(s)); }
    basic_string& operator+=(std::string_view v) { return append(v.data(), v.size()); }
    basic_string& operator+=(char c)
    {
        push_back(c);
        return *this;
    }
    void push_back(char c) { append(&c, 1); }
    void pop_back()
    {
        // Popping from an empty string does nothing; without the test m_Size - 1 would wrap to a
        // huge size.
        if (m_Size)
            resize(m_Size - 1);
    }
    basic_string& insert(size_t pos, const char* p, size_t n);
    basic_string& insert(size_t pos, const char* s) { return insert(pos, s, strlen(s)); }
    basic_string& insert(size_t pos, const basic_string& s) { return insert(pos, s.c_str(), s.size()); }
    basic_string& insert(size_t pos, size_t count, char c);
    basic_string& replace(size_t pos, size_t count, const char* p, size_t n);
    basic_string& replace(size_t pos, size_t count, const char* s) { return replace(pos, count, s, strlen(s)); }
    basic_string& replace(size_t pos, size_t count, const basic_string& s)
    {
        return replace(pos, count, s.c_str(), s.size());
    }

    // The type of the second argument picks the overload: a bool or nothing selects this one, a
    // char selects the fill. A plain int such as 0 converts equally well to both and does not
    // compile.
    void resize(size_t n, bool grow = false);
    void resize(size_t n, char fill);
    void reserve(size_t n);
    basic_string& erase(size_t pos = 0, size_t count = npos);
    char* erase(const char* position)
    {
        // The pointer becomes an index first because erasing can move the text, for instance from
        // borrowed characters to an owned copy. With "abcd" and a pointer to 'c', p is 2, 'c'
        // goes, and the result points at 'd'. The position must lie within the current text.
        size_t p = static_cast<size_t>(position - c_str());
        erase(p, 1);
        return mutable_begin() + p;
    }
    void clear() { resize(0); }
    // Frees an owned block and leaves an empty inline string.
    void deallocate() noexcept;
    void swap(basic_string& other) noexcept;
    void shrink_to_fit();

  private:
    void reallocate(size_t n);
    void free_block() noexcept;
    size_t effective_capacity() const noexcept;
    char* inline_buffer() noexcept { return m_Store.inlineChars; }

    // Null while the text is inline. is_inline() relies on that, so this must not be pointed at
    // inlineChars.
    char* m_Data;
    // Both members occupy the same 16 bytes, so writing capacity overwrites the first eight inline
    // characters and the reverse. Capacity means something only while m_Data is non-null. The
    // array is one byte longer than kInlineCapacity to leave room for the terminating NUL.
    union Store
    {
        uint64_t capacity;
        char inlineChars[16];
    } m_Store;
    // Length in bytes without the terminator, valid in all three states; it is not a count of
    // UTF-8 characters.
    size_t m_Size;
    MemLabel m_Label;
};

typedef basic_string string;

inline bool operator==(const basic_string& a, const basic_string& b) noexcept
{
    // Sizes are compared first, so memcmp never reads past the shorter text, and embedded NULs
    // count as ordinary bytes.
    return a.size() == b.size() && memcmp(a.c_str(), b.c_str(), a.size()) == 0;
}
inline bool operator==(const basic_string& a, const char* b) noexcept
{
    // The length stops at the first NUL of b, so a string of size 3 holding 'a', NUL, 'b' equals
    // no C string. b must not be null.
    size_t n = strlen(b);
    return a.size() == n && memcmp(a.c_str(), b, n) == 0;
}
inline bool operator==(const basic_string& a, std::string_view b) noexcept
{
    return a.size() == b.size() && memcmp(a.c_str(), b.data(), b.size()) == 0;
}
inline bool operator!=(const basic_string& a, const basic_string& b) noexcept
{
    return !(a == b);
}
inline bool operator!=(const basic_string& a, const char* b) noexcept
{
    return !(a == b);
}
inline bool operator!=(const basic_string& a, std::string_view b) noexcept
{
    return !(a == b);
}
bool operator<(const basic_string& a, const basic_string& b) noexcept;
// The remaining orderings are all derived from operator<, so a change to the order is made in that
// one place.
inline bool operator>(const basic_string& a, const basic_string& b) noexcept
{
    return b < a;
}
inline bool operator<=(const basic_string& a, const basic_string& b) noexcept
{
    return !(b < a);
}
inline bool operator>=(const basic_string& a, const basic_string& b) noexcept
{
    return !(a < b);
}

basic_string operator+(const basic_string& a, const basic_string& b);
basic_string operator+(const basic_string& a, const char* b);
basic_string operator+(const char* a, const basic_string& b);
basic_string operator+(const basic_string& a, char b);
// A temporary on the left selects these overloads: in a + b + c the result of a + b is passed here
// by rvalue reference.
basic_string operator+(basic_string&& a, const basic_string& b);
basic_string operator+(basic_string&& a, const char* b);
basic_string operator+(basic_string&& a, char b);

// Engine-string wrapping characters it does not own.
inline basic_string string_ref(const char* s, size_t n)
{
    basic_string r;
    r.assign_external(s, n);
    return r;
}
inline basic_string string_ref(const char* s)
{
    return string_ref(s, strlen(s));
}

// FNV-1a 32-bit over the string's bytes; a stable hash for standard hashed containers.
uint32_t HashString(const char* p, size_t n) noexcept;

struct hash_string
{
    size_t operator()(const basic_string& s) const noexcept { return HashString(s.c_str(), s.size()); }
};
} // namespace core

// Lets standard unordered containers take engine strings as keys without naming a hasher. It gives
// the same value as hash_string; the 32-bit result is widened, so with a 64-bit size_t the upper
// half is zero.
template <> struct std::hash<core::basic_string>
{
    size_t operator()(const core::basic_string& s) const noexcept { return core::HashString(s.c_str(), s.size()); }
};

// Text helpers over engine strings.
core::string JoinCStrings(const char* a, const char* b);
core::string JoinWithSeparator(const core::string& a, const char* separator, const core::string& b);
core::string Trim(const core::string& s, const char* set = " \t\r\n");
// Split: empty tokens are skipped; maxCount 1 gives the whole string, n > 1 at most n tokens with
// the last taking the remainder, 0 or negative means no limit. Output is any container with
// push_back(core::string).
template <class Container> void Split(const core::string& s, char separator, Container& out, int maxCount = 0)
{
    // Pointer and length are read once, so s must stay unchanged throughout. In particular it must
    // not be an element of out, where push_back could move or destroy it.
    const char* p = s.c_str();
    const size_t n = s.size();
    // The whole text goes out untouched here, leading separators included, while the general loop
    // below strips them. An empty string gives no token.
    if (maxCount == 1)
    {
        if (n != 0)
            out.push_back(s);
        return;
    }
    size_t pos = 0;
    int produced = 0;
    while (pos < n)
    {
        // Skipping one separator per turn is what drops empty tokens at the start, at the end and
        // between neighbouring separators.
        if (p[pos] == separator)
        {
            ++pos;
            continue;
        }
        // This test comes after the skip, so the remainder starts at a token but keeps its later
        // separators. ",a,,b,c," with maxCount 2 gives "a" and then "b,c,".
        if (maxCount > 0 && produced == maxCount - 1)
        {
            out.push_back(core::string(p + pos, n - pos, s.get_memory_label()));
            return;
        }
        size_t end = pos;
        while (end < n && p[end] != separator)
            ++end;
        // The token has at least one character, as p[pos] is no separator, so each turn makes
        // progress. Tokens are created under the source string's label.
        out.push_back(core::string(p + pos, end - pos, s.get_memory_label()));
        ++produced;
        pos = end;
    }
}
// ASCII lower/upper-case copies; bytes outside A-Z / a-z are unchanged (UTF-8 safe).
core::string ToLower(const core::string& s);
core::string ToUpper(const core::string& s);
void ToLowerInplace(core::string& s);
// Case-insensitive path prefix: "Assets" matches "assets/x" and "Assets" but not "AssetsX".
bool BeginsWithPath(const core::string& s, const char* prefix);
bool BeginsWith(const char* s, const char* prefix);
bool EndsWith(const char* s, const char* suffix);
inline bool BeginsWith(const core::string& s, const char* prefix)
{
    // Only the pointer is passed on, so text after an embedded NUL plays no part in the test.
    return BeginsWith(s.c_str(), prefix);
}
inline bool EndsWith(const core::string& s, const char* suffix)
{
    return EndsWith(s.c_str(), suffix);
}
void ReplaceBackslashesWithSlashes(core::string& s);
