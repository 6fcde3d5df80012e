/*
 * Creates managed strings whose UTF-16 units sit in the same heap block as the object, compares
 * and hashes them by content, and interns literals. The factories get a block from Allocate and
 * then fill it in place. InternLiteral keeps one String per distinct content in a root table
 * shared by all callers; it holds the lock across lookup, growth and insertion, and GrowIntern
 * relies on that.
 */
#include "Platform/Qorvex/String.h"

#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Utf.h"

#include <cstring>
#include <mutex>

QV_DEFINE_TYPE_FULL(System::String, "System", "String", nullptr, qv::kTypeAtomic,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
    t.RuntimeLayout();
    t.Method<&System::String::Length>("get_Length");
}

namespace System
{
char16_t String::operator[](int32_t i) const
{
    // The unsigned cast covers both bounds with one test: -1 becomes 4294967295, which is never
    // below the length.
    if (uint32_t(i) >= uint32_t(m_Length))
        qv::ThrowIndexOutOfRange();
    return Chars()[i];
}

qv::Ref<String> String::Allocate(int32_t length)
{
    if (length < 0)
        qv::ThrowArgumentOutOfRange("length");
    // One unit beyond the length leaves room for a terminator, so length 3 asks for 20 + 4 * 2 =
    // 28 bytes. Widening before the addition keeps INT32_MAX from overflowing.
    size_t bytes = 20 + (size_t(length) + 1) * sizeof(char16_t);
    if (bytes < sizeof(String))
        bytes = sizeof(String);
    void* mem = qv::Heap::Alloc(bytes, false);
    ::qv::SetPendingClass(&s_Type);
    return ::new (mem) String(length);
}

qv::Ref<String> String::FromUtf16(const char16_t* chars, int32_t length)
{
    qv::Ref<String> s = Allocate(length);
    if (length > 0)
        std::memcpy(s->MutableChars(), chars, size_t(length) * sizeof(char16_t));
    return s;
}

qv::Ref<String> String::FromUtf8(const char* utf8, size_t byteCount)
{
    if (byteCount > size_t(INT32_MAX))
        qv::ThrowArgumentOutOfRange("byteCount");
    // At most one UTF-16 unit per input byte: convert straight into the new string, then trim.
    qv::Ref<String> s = Allocate(int32_t(byteCount));
    size_t written = 0;
    // A failed conversion yields an empty string, not an exception.
    if (!qv::ConvertUtf8ToUtf16(utf8, byteCount, s->MutableChars(), &written))
        written = 0;
    // If every byte became one unit, this index equals byteCount and uses the extra unit from
    // Allocate.
    s->MutableChars()[written] = 0;
    s->m_Length = int32_t(written);
    return s;
}

std::string String::ToUtf8() const
{
    std::string out;
    // UTF-8 needs at most three bytes per UTF-16 unit, so four always suffice.
    out.resize(size_t(m_Length) * 4);
    size_t n = qv::ConvertUtf16ToUtf8(Chars(), size_t(m_Length), out.data(), out.size());
    out.resize(n);
    return out;
}

qv::Ref<String> String::Empty()
{
    return QV_STR(u"");
}

bool String::Equals(qv::Ref<String> a, qv::Ref<String> b)
{
    // Also covers two nulls, which compare equal.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->m_Length != b->m_Length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), size_t(a->m_Length) * sizeof(char16_t)) == 0;
}

bool String::Equals(qv::Ref<Object> other)
{
    if (other == nullptr || other->GetClass() != &s_Type)
        return false;
    return Equals(this, static_cast<String*>(other.get()));
}

int32_t String::GetHashCode()
{
    // Process-local only; never persisted.
    uint32_t h = 5381;
    for (int32_t i = 0; i < m_Length; ++i)
        h = (h * 33) ^ Chars()[i];
    // Clearing the top bit keeps the result non-negative.
    return int32_t(h & 0x7fffffff);
}
} // namespace System

namespace qv
{
namespace
{
// Interned literals: an open-addressed table in scanned, uncollectable memory.
std::mutex s_InternLock;
String** s_InternTable = nullptr;
uint32_t s_InternCapacity = 0;
uint32_t s_InternCount = 0;

uint32_t HashUnits(const char16_t* chars, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ chars[i]) * 16777619u;
    return h;
}

void GrowIntern()
{
    uint32_t capacity = s_InternCapacity ? s_InternCapacity * 2 : 256;
    auto** table = static_cast<String**>(Heap::AllocRoot(sizeof(qv::Ref<String>) * capacity));
    std::memset(static_cast<void*>(table), 0, sizeof(qv::Ref<String>) * capacity);
    for (uint32_t i = 0; i < s_InternCapacity; ++i)
    {
        qv::Ref<String> s = s_InternTable[i];
        if (s == nullptr)
            continue;
        // A slot depends on the capacity, so entries must be rehashed: hash 300 sits at 44 of 256
        // but at 300 of 512. The mask needs a power-of-two capacity.
        uint32_t j = HashUnits(s->Chars(), size_t(s->Length())) & (capacity - 1);
        while (table[j] != nullptr)
            j = (j + 1) & (capacity - 1);
        table[j] = s.get();
    }
    if (s_InternTable != nullptr)
        Heap::FreeRoot(s_InternTable);
    s_InternTable = table;
    s_InternCapacity = capacity;
}
} // namespace

qv::Ref<String> InternLiteral(const char16_t* chars, size_t length)
{
    std::lock_guard<std::mutex> lock(s_InternLock);
    // Keeps the table at most half full, so probing always reaches a null slot and ends. At
    // capacity 256, a call with 128 entries grows it first (258 > 256).
    if ((s_InternCount + 1) * 2 > s_InternCapacity)
        GrowIntern();
    uint32_t j = HashUnits(chars, length) & (s_InternCapacity - 1);
    while (qv::Ref<String> s = s_InternTable[j])
    {
        if (size_t(s->Length()) == length && std::memcmp(s->Chars(), chars, length * sizeof(char16_t)) == 0)
            return s;
        j = (j + 1) & (s_InternCapacity - 1);
    }
    qv::Ref<String> s = String::FromUtf16(chars, int32_t(length));
    s_InternTable[j] = s.get();
    s_InternCount++;
    return s;
}
} // namespace qv
