#pragma once
// Culture-sensitive string ordering (ICU collation): what String.Compare, String.CompareTo, the
// default string comparer and the culture StringComparers use. Ordinal comparison stays where the
// class library specifies it (CompareOrdinal, StringComparer.Ordinal, Dictionary keys).
#include "Platform/ClassLibrary/System/Globalization/CultureInfo.h"

namespace qv
{
// -1, 0 or 1; null orders before every string. Safe from any thread.
int32_t CompareCulture(qv::Ref<System::String> a, qv::Ref<System::String> b, const CultureData& culture,
                       bool ignoreCase);
// Hash consistent with CompareCulture: strings that compare equal hash equal.
int32_t CultureHash(qv::Ref<System::String> s, const CultureData& culture, bool ignoreCase);
// Current culture (the one CultureOf(nullptr) gives).
int32_t CompareCurrentCulture(qv::Ref<System::String> a, qv::Ref<System::String> b);
} // namespace qv
