#pragma once
// What the node tests read of a class's metadata records.
#include "Platform/Qorvex/Reflection.h"

#include <string>

namespace GameTest
{
// The text of the class's record of that kind, "" without one.
inline std::string DescribedClassAttribute(const qv::TypeInfo& type, const qv::TypeInfo& attribute)
{
    qv::EnsureDescribed(&type);
    for (uint32_t i = 0; i < type.attributes.count; ++i)
        if (type.attributes.items[i].type == &attribute)
            return type.attributes.items[i].text;
    return "";
}
} // namespace GameTest
