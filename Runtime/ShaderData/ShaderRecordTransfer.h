#pragma once
// Field helpers shared by the shader records' Transfer routines (include only from their .cpp
// files: they need the transfer kinds' headers).
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/ShaderData/FastPropertyName.h"

#include <cstdint>

// A property name is stored as its text ("<noninit>" for none). A reader that does not find the
// field keeps the name: the text starts as the current name's.
template <class TF> void TransferPropertyName(TF& transfer, FastPropertyName& name, const char* fieldName)
{
    core::string text;
    if constexpr (TF::IsWriting() || TF::IsReading())
        text = name.GetName();
    transfer.Transfer(text, fieldName, kAlignBytesFlag);
    if constexpr (TF::IsReading())
        name.Init(text.c_str());
}

// A 32-bit field stored as "SInt8": reading sign-extends, writing keeps the low byte.
template <class TF> void TransferAsSInt8(TF& transfer, int32_t& value, const char* fieldName, uint32_t metaFlags = 0)
{
    int8_t stored = static_cast<int8_t>(value);
    transfer.Transfer(stored, fieldName, metaFlags);
    if constexpr (TF::IsReading())
        value = stored;
}

// In-memory bytes an array of records may take per stored byte left, when the stored layout is
// not the current one (the version-tolerant reader): legitimate records take a few times their
// stored size, so this bounds what a damaged count or type tree can make us allocate.
constexpr uint64_t kMaxRecordArrayExpansion = 16;
constexpr uint64_t kRecordArrayAllowance = 64 * 1024;

// An array of records. The stream readers check the stored count against the bytes left, by
// the record's smallest stored size, before the array is sized; the version-tolerant reader
// (whose stored layout may be older) bounds the array's memory by the bytes left; the other
// kinds transfer it as usual.
template <class TF, class C>
void TransferRecordArray(TF& transfer, C& data, const char* fieldName, uint64_t minElementBytes, uint32_t metaFlags = 0)
{
    if constexpr (TF::IsReading() && !TF::IsVersionTolerant())
    {
        int32_t count = 0;
        transfer.TransferBasicData(count);
        auto& cursor = transfer.GetCursor();
        const uint64_t remaining = cursor.RemainingFrom(cursor.GetPosition());
        if (count < 0 || static_cast<uint64_t>(count) * minElementBytes > remaining)
        {
            cursor.MarkCorrupted();
            data.resize(0);
        }
        else
        {
            data.resize(static_cast<size_t>(count));
            for (auto& e : data)
            {
                transfer.Transfer(e, "data");
                if (cursor.IsOutOfBounds())
                    break;
            }
        }
        if (metaFlags & kAlignBytesFlag)
            transfer.Align();
    }
    else if constexpr (TF::IsVersionTolerant())
    {
        ConversionFunction converter = nullptr;
        const int found = transfer.BeginTransfer(fieldName, "vector", &converter, 0);
        if (found == 0)
            return;
        if (found > 0)
        {
            int32_t count = static_cast<int32_t>(data.size());
            if (transfer.BeginArrayTransfer("Array", "Array", count))
            {
                auto& cursor = transfer.GetCursor();
                const uint64_t end = cursor.GetRangeEnd();
                const uint64_t at = transfer.GetCurrentPosition();
                const uint64_t left = at < end ? end - at : 0;
                using E = typename C::value_type;
                if (count < 0 || static_cast<uint64_t>(count) > left ||
                    static_cast<uint64_t>(count) * sizeof(E) > kMaxRecordArrayExpansion * left + kRecordArrayAllowance)
                {
                    cursor.MarkCorrupted();
                    data.resize(0);
                }
                else
                {
                    data.resize(static_cast<size_t>(count));
                    for (auto& e : data)
                    {
                        transfer.Transfer(e, "data");
                        if (cursor.IsOutOfBounds())
                            break;
                    }
                }
                transfer.EndArrayTransfer();
            }
        }
        else if (converter != nullptr)
            converter(&data, transfer);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(data, fieldName, metaFlags);
}
