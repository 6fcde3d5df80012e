#pragma once
// What the node tests read of a class's metadata records.
#include "Platform/Qorvex/Reflection.h"

#include <cstring>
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

// The text of the class's (or, with a member, that field's or method's) record of that kind; "" without one.
inline std::string MetaText(const qv::TypeInfo& type, const qv::TypeInfo& record, const char* member = nullptr)
{
    qv::EnsureDescribed(&type);
    const qv::AttributeUse* uses = type.attributes.items;
    uint32_t count = type.attributes.count;
    for (uint32_t i = 0; member != nullptr && i < type.fields.count; ++i)
        if (std::strcmp(type.fields.items[i].name, member) == 0)
            uses = type.fields.items[i].attributes, count = type.fields.items[i].attributeCount;
    for (uint32_t i = 0; member != nullptr && i < type.methods.count; ++i)
        if (std::strcmp(type.methods.items[i]->name, member) == 0)
            uses = type.methods.items[i]->attributes, count = type.methods.items[i]->attributeCount;
    if (member != nullptr && uses == type.attributes.items)
        return "(no member)";
    for (uint32_t i = 0; i < count; ++i)
        if (uses[i].type == &record)
            return uses[i].text != nullptr ? uses[i].text : "(set)";
    return "";
}
} // namespace GameTest
