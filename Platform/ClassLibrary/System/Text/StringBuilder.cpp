/*
 * Builds text in one contiguous array of UTF-16 units, of which the first m_ChunkLength are in
 * use. Typed Append overloads turn their value into a string and hand it to the string overload,
 * which passes its characters to InsertChars, where the tail is shifted and the length updated.
 * Grow replaces the array when it is too small, so a raw data pointer must be fetched again after
 * any call that can grow. Public methods check their arguments before changing the buffer, and
 * editing methods return the builder itself so that calls can be chained.
 */
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"

#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/Text/Number.h"

#include <cstring>

QV_DEFINE_TYPE(System::Text::StringBuilder, "System.Text", "StringBuilder")
{
    using B = System::Text::StringBuilder;
    t.Field("m_ChunkChars", &B::m_ChunkChars, qv::kFieldAttrPrivate);
    t.Field("m_ChunkLength", &B::m_ChunkLength, qv::kFieldAttrPrivate);
    t.Field("m_MaxCapacity", &B::m_MaxCapacity, qv::kFieldAttrPrivate);
}

namespace System::Text
{
// m_MaxCapacity starts at the largest int32_t, so lengths and capacities stay representable in 32
// bits.
StringBuilder::StringBuilder(int32_t capacity) : m_ChunkChars(nullptr), m_ChunkLength(0), m_MaxCapacity(INT32_MAX)
{
    if (capacity < 0)
        qv::ThrowArgumentOutOfRange("capacity");
    // A requested capacity of 0 is treated as the default 16.
    m_ChunkChars = qv::Array<char16_t>::New(capacity == 0 ? 16 : capacity);
}

// The delegated constructor must run first, because Append needs an allocated buffer. A null value
// leaves the builder empty.
StringBuilder::StringBuilder(qv::Ref<String> value, int32_t capacity) : StringBuilder(capacity)
{
    Append(value);
}

// Ensures room for minCapacity characters while keeping the contents; it never shrinks the array
// or changes the length.
void StringBuilder::Grow(int32_t minCapacity)
{
    int32_t capacity = get_Capacity();
    if (minCapacity <= capacity)
        return;
    if (minCapacity < 0 || minCapacity > m_MaxCapacity)
        qv::ThrowArgumentOutOfRange("requiredLength");
    // Doubling keeps repeated appends cheap, and a larger request wins: from capacity 16, needing
    // 20 gives 32, while needing 100 gives 100. The arithmetic is 64-bit because doubling 2^30 no
    // longer fits in int32_t.
    int64_t next = capacity < 16 ? 16 : int64_t(capacity) * 2;
    if (next < minCapacity)
        next = minCapacity;
    // Clamping cannot drop below minCapacity, which was already checked against the same limit.
    if (next > m_MaxCapacity)
        next = m_MaxCapacity;
    qv::Ref<qv::Array<char16_t>> chars = qv::Array<char16_t>::New(int32_t(next));
    if (m_ChunkLength > 0)
        std::memcpy(chars->Data(), m_ChunkChars->Data(), size_t(m_ChunkLength) * sizeof(char16_t));
    m_ChunkChars = chars;
}

void StringBuilder::set_Length(int32_t value)
{
    if (value < 0 || value > m_MaxCapacity)
        qv::ThrowArgumentOutOfRange("value");
    // When the length shrinks, this returns at once and the array keeps its size.
    Grow(value);
    // Slots past the length may hold old text, so they must be cleared: cutting "hello" to 2 and
    // then extending to 4 gives "he" followed by two zeros.
    for (int32_t i = m_ChunkLength; i < value; ++i)
        m_ChunkChars->Data()[i] = 0;
    m_ChunkLength = value;
}

void StringBuilder::set_Capacity(int32_t value)
{
    // A capacity below the current length is refused, since the copy further down would overrun
    // the new array.
    if (value < 0 || value > m_MaxCapacity || value < m_ChunkLength)
        qv::ThrowArgumentOutOfRange("value");
    if (value == get_Capacity())
        return;
    qv::Ref<qv::Array<char16_t>> chars = qv::Array<char16_t>::New(value);
    if (m_ChunkLength > 0)
        std::memcpy(chars->Data(), m_ChunkChars->Data(), size_t(m_ChunkLength) * sizeof(char16_t));
    m_ChunkChars = chars;
}

int32_t StringBuilder::EnsureCapacity(int32_t capacity)
{
    if (capacity < 0)
        qv::ThrowArgumentOutOfRange("capacity");
    Grow(capacity);
    return get_Capacity();
}

char16_t StringBuilder::get_Chars(int32_t index) const
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails like any
    // index past the end.
    if (uint32_t(index) >= uint32_t(m_ChunkLength))
        qv::ThrowIndexOutOfRange();
    return m_ChunkChars->Data()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t value)
{
    if (uint32_t(index) >= uint32_t(m_ChunkLength))
        qv::ThrowArgumentOutOfRange("index");
    m_ChunkChars->Data()[index] = value;
}

// Opens a gap at index and copies count characters into it. Callers must pass an index from 0 to
// m_ChunkLength, as it is not checked here, and chars must not point into this builder's own
// buffer, which is moved before the copy.
void StringBuilder::InsertChars(int32_t index, const char16_t* chars, int32_t count)
{
    if (count <= 0)
        return;
    // The sum is taken in 64 bits so that it cannot wrap before being compared with the limit.
    if (int64_t(m_ChunkLength) + count > m_MaxCapacity)
        qv::ThrowArgumentOutOfRange("requiredLength");
    Grow(m_ChunkLength + count);
    // Read only after Grow, which may have installed a different array.
    char16_t* d = m_ChunkChars->Data();
    // Source and destination can overlap, hence memmove. Inserting 2 characters at index 1 of
    // "abcd" moves "bcd" to index 3, then fills slots 1 and 2. For an append the moved size is
    // zero.
    std::memmove(d + index + count, d + index, size_t(m_ChunkLength - index) * sizeof(char16_t));
    std::memcpy(d + index, chars, size_t(count) * sizeof(char16_t));
    m_ChunkLength += count;
}

qv::Ref<StringBuilder> StringBuilder::Append(qv::Ref<String> value)
{
    if (!value.IsNull())
        InsertChars(m_ChunkLength, value->Chars(), value->Length());
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Append(qv::Ref<String> value, int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || count < 0)
        qv::ThrowArgumentOutOfRange(startIndex < 0 ? "startIndex" : "count");
    if (value.IsNull())
    {
        // A null string is accepted only with an empty range at 0.
        if (startIndex == 0 && count == 0)
            return this;
        qv::ThrowArgumentNull("value");
    }
    // Subtracting count avoids the overflow that startIndex + count could cause.
    if (startIndex > value->Length() - count)
        qv::ThrowArgumentOutOfRange("startIndex");
    InsertChars(m_ChunkLength, value->Chars() + startIndex, count);
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Append(char16_t value)
{
    InsertChars(m_ChunkLength, &value, 1);
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount)
{
    if (repeatCount < 0)
        qv::ThrowArgumentOutOfRange("repeatCount");
    // Checked in 64 bits before Grow: a sum wrapped to negative would make Grow return without
    // allocating, and the loop would write past the array.
    if (int64_t(m_ChunkLength) + repeatCount > m_MaxCapacity)
        qv::ThrowArgumentOutOfRange("repeatCount");
    Grow(m_ChunkLength + repeatCount);
    for (int32_t i = 0; i < repeatCount; ++i)
        m_ChunkChars->Data()[m_ChunkLength++] = value;
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Append(qv::Ref<qv::Array<char16_t>> value)
{
    if (!value.IsNull())
        InsertChars(m_ChunkLength, value->Data(), value->Length());
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Append(bool value)
{
    return Append(value ? QV_STR(u"True") : QV_STR(u"False"));
}
qv::Ref<StringBuilder> StringBuilder::Append(int32_t value)
{
    return Append(Int32::ToString(value));
}
qv::Ref<StringBuilder> StringBuilder::Append(int64_t value)
{
    return Append(Int64::ToString(value));
}
qv::Ref<StringBuilder> StringBuilder::Append(uint32_t value)
{
    // The value widens to 64 bits for the shared formatter, and 32 passes on its real width.
    return Append(qv::FormatUInt64(value, nullptr, qv::CultureOf(nullptr), 32));
}
qv::Ref<StringBuilder> StringBuilder::Append(float value)
{
    return Append(Single::ToString(value));
}
qv::Ref<StringBuilder> StringBuilder::Append(double value)
{
    return Append(Double::ToString(value));
}
qv::Ref<StringBuilder> StringBuilder::Append(qv::Ref<Object> value)
{
    if (value.IsNull())
        return this;
    return Append(value->ToString());
}

qv::Ref<StringBuilder> StringBuilder::AppendLine()
{
    return Append(u'\n');
}
qv::Ref<StringBuilder> StringBuilder::AppendLine(qv::Ref<String> value)
{
    Append(value);
    return Append(u'\n');
}

qv::Ref<StringBuilder> StringBuilder::AppendFormat(qv::Ref<String> format, qv::Ref<qv::Array<qv::Ref<Object>>> args)
{
    return Append(String::Format(format, args));
}
qv::Ref<StringBuilder> StringBuilder::AppendFormat(qv::Ref<Object> provider, qv::Ref<String> format,
                                                   qv::Ref<qv::Array<qv::Ref<Object>>> args)
{
    return Append(String::Format(provider, format, args));
}

qv::Ref<StringBuilder> StringBuilder::Insert(int32_t index, qv::Ref<String> value)
{
    return Insert(index, value, 1);
}

qv::Ref<StringBuilder> StringBuilder::Insert(int32_t index, qv::Ref<String> value, int32_t count)
{
    if (count < 0)
        qv::ThrowArgumentOutOfRange("count");
    if (uint32_t(index) > uint32_t(m_ChunkLength))
        qv::ThrowArgumentOutOfRange("index");
    if (value.IsNull() || value->Length() == 0 || count == 0)
        return this;
    // Checks the total size of all copies up front, so an oversized request leaves the text
    // untouched. It also keeps the index arithmetic in the loop within int32_t.
    if (int64_t(value->Length()) * count + m_ChunkLength > m_MaxCapacity)
        qv::ThrowArgumentOutOfRange("requiredLength");
    qv::Ref<String> keep = value;
    // Each copy lands right after the previous one: "ab" three times at index 1 of "xy" goes in at
    // 1, 3 and 5, giving "xabababy".
    for (int32_t i = 0; i < count; ++i)
        InsertChars(index + i * keep->Length(), keep->Chars(), keep->Length());
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Insert(int32_t index, char16_t value)
{
    if (uint32_t(index) > uint32_t(m_ChunkLength))
        qv::ThrowArgumentOutOfRange("index");
    InsertChars(index, &value, 1);
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (length < 0)
        qv::ThrowArgumentOutOfRange("length");
    if (startIndex < 0)
        qv::ThrowArgumentOutOfRange("startIndex");
    // This also rejects a start past the end, where the right side is negative even for length 0.
    if (length > m_ChunkLength - startIndex)
        qv::ThrowArgumentOutOfRange("index");
    char16_t* d = m_ChunkChars->Data();
    std::memmove(d + startIndex, d + startIndex + length,
                 size_t(m_ChunkLength - startIndex - length) * sizeof(char16_t));
    m_ChunkLength -= length;
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue)
{
    return Replace(oldValue, newValue, 0, m_ChunkLength);
}

qv::Ref<StringBuilder> StringBuilder::Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue, int32_t startIndex,
                                              int32_t count)
{
    if (uint32_t(startIndex) > uint32_t(m_ChunkLength))
        qv::ThrowArgumentOutOfRange("startIndex");
    if (count < 0 || startIndex > m_ChunkLength - count)
        qv::ThrowArgumentOutOfRange("count");
    if (oldValue.IsNull())
        qv::ThrowArgumentNull("oldValue");
    // An empty pattern would match at every position without shortening the remaining range, so
    // the loop below would not finish normally.
    if (oldValue->Length() == 0)
        qv::ThrowArgument("Empty name is not legal.");
    qv::Ref<String> from = oldValue;
    // A null replacement deletes the matches.
    qv::Ref<String> to = newValue.IsNull() ? String::Empty() : newValue;
    int32_t n = from->Length();
    int32_t end = startIndex + count;
    int32_t i = startIndex;
    // Looks for matches lying wholly inside [i, end). The data pointer is read again on each pass
    // because an insertion may replace the array.
    while (i <= end - n)
    {
        if (std::memcmp(m_ChunkChars->Data() + i, from->Chars(), size_t(n) * sizeof(char16_t)) == 0)
        {
            Remove(i, n);
            InsertChars(i, to->Chars(), to->Length());
            // Skipping the inserted text keeps it from being matched again, and end moves with the
            // length change. Replacing "a" by "aa" in "aaa" takes i through 0, 2, 4, 6 and end
            // through 3, 4, 5, 6, giving six letters.
            i += to->Length();
            end += to->Length() - n;
        }
        else
            i++;
    }
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar)
{
    for (int32_t i = 0; i < m_ChunkLength; ++i)
        if (m_ChunkChars->Data()[i] == oldChar)
            m_ChunkChars->Data()[i] = newChar;
    return this;
}

qv::Ref<StringBuilder> StringBuilder::Clear()
{
    // The array is kept, so capacity is unchanged and the builder can be refilled without
    // allocating.
    m_ChunkLength = 0;
    return this;
}

qv::Ref<String> StringBuilder::ToString()
{
    return String::FromUtf16(m_ChunkChars->Data(), m_ChunkLength);
}

qv::Ref<String> StringBuilder::ToString(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || startIndex > m_ChunkLength)
        qv::ThrowArgumentOutOfRange("startIndex");
    // A start equal to the length is valid with length 0.
    if (length < 0 || startIndex > m_ChunkLength - length)
        qv::ThrowArgumentOutOfRange("length");
    return String::FromUtf16(m_ChunkChars->Data() + startIndex, length);
}
} // namespace System::Text
