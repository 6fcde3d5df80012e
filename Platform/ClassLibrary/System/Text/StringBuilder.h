/*
 * Declares a mutable string builder whose state is one character array, the count of characters in
 * use and an upper limit. Public members validate and convert their input, then rely on two
 * private helpers: one makes room, the other inserts characters. Editing calls return the same
 * builder, so chained calls all change one object.
 */
#pragma once
// System.Text.StringBuilder: a growable UTF-16 buffer on the collector's heap. Numbers append as
// their ToString() in the current culture; AppendLine ends lines with "\n" (the platform's newline).
#include "Platform/Qorvex/Runtime.h"

namespace System::Text
{
class StringBuilder final : public Object
{
    QV_CLASS(StringBuilder, Object)
  public:
    StringBuilder() : StringBuilder(16) {}
    // ArgumentOutOfRangeException for a negative capacity.
    explicit StringBuilder(int32_t capacity);
    // A null value gives an empty builder; capacity is only a starting size and grows if the text
    // is longer.
    explicit StringBuilder(qv::Ref<String> value, int32_t capacity = 16);

    int32_t get_Length() const { return m_ChunkLength; }
    int32_t Length() const { return m_ChunkLength; }
    // Growing pads with '\0'; ArgumentOutOfRangeException below 0 or above MaxCapacity.
    void set_Length(int32_t value);
    // The null test covers the time before the constructor has allocated the array.
    int32_t get_Capacity() const { return m_ChunkChars.IsNull() ? 0 : m_ChunkChars->Length(); }
    // Reallocates to exactly this size, up or down, but not below the current length.
    void set_Capacity(int32_t value);
    int32_t get_MaxCapacity() const { return m_MaxCapacity; }
    // Returns the resulting capacity, which can exceed the request because growth at least
    // doubles.
    int32_t EnsureCapacity(int32_t capacity);
    // The indexer: reading outside [0, Length) raises IndexOutOfRangeException, writing
    // ArgumentOutOfRangeException.
    char16_t get_Chars(int32_t index) const;
    void set_Chars(int32_t index, char16_t value);

    qv::Ref<StringBuilder> Append(qv::Ref<String> value);
    // Appends count characters of value, beginning at startIndex.
    qv::Ref<StringBuilder> Append(qv::Ref<String> value, int32_t startIndex, int32_t count);
    qv::Ref<StringBuilder> Append(char16_t value);
    qv::Ref<StringBuilder> Append(char16_t value, int32_t repeatCount);
    qv::Ref<StringBuilder> Append(qv::Ref<qv::Array<char16_t>> value);
    qv::Ref<StringBuilder> Append(bool value);
    qv::Ref<StringBuilder> Append(int32_t value);
    qv::Ref<StringBuilder> Append(int64_t value);
    qv::Ref<StringBuilder> Append(uint32_t value);
    qv::Ref<StringBuilder> Append(float value);
    qv::Ref<StringBuilder> Append(double value);
    qv::Ref<StringBuilder> Append(qv::Ref<Object> value); // null appends nothing
    qv::Ref<StringBuilder> AppendLine();
    qv::Ref<StringBuilder> AppendLine(qv::Ref<String> value);
    qv::Ref<StringBuilder> AppendFormat(qv::Ref<String> format, qv::Ref<qv::Array<qv::Ref<Object>>> args);
    qv::Ref<StringBuilder> AppendFormat(qv::Ref<Object> provider, qv::Ref<String> format,
                                        qv::Ref<qv::Array<qv::Ref<Object>>> args);
    qv::Ref<StringBuilder> Insert(int32_t index, qv::Ref<String> value);
    // Inserts value count times in a row; a null or empty value changes nothing once the arguments
    // have passed their checks.
    qv::Ref<StringBuilder> Insert(int32_t index, qv::Ref<String> value, int32_t count);
    qv::Ref<StringBuilder> Insert(int32_t index, char16_t value);
    qv::Ref<StringBuilder> Remove(int32_t startIndex, int32_t length);
    qv::Ref<StringBuilder> Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue);
    // Only matches lying entirely within the given range are replaced, from left to right.
    qv::Ref<StringBuilder> Replace(qv::Ref<String> oldValue, qv::Ref<String> newValue, int32_t startIndex,
                                   int32_t count);
    qv::Ref<StringBuilder> Replace(char16_t oldChar, char16_t newChar);
    qv::Ref<StringBuilder> Clear();
    qv::Ref<String> ToString() override;
    qv::Ref<String> ToString(int32_t startIndex, int32_t length);

  private:
    void Grow(int32_t minCapacity);
    // Skips index checks, so callers must validate first; a count of zero or less does nothing.
    void InsertChars(int32_t index, const char16_t* chars, int32_t count);

    // The array's length is the capacity; contents beyond m_ChunkLength are leftovers and must not
    // be read as text.
    qv::Ref<qv::Array<char16_t>> m_ChunkChars;
    // Stays between 0 and the capacity, so room must be made before it is raised.
    int32_t m_ChunkLength;
    // Upper bound for both length and capacity, tested before growing.
    int32_t m_MaxCapacity;
};
} // namespace System::Text
