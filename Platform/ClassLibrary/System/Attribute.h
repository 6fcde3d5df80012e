#pragma once
// System.Attribute, System.AttributeUsageAttribute and the System.DateTime value: the corlib types
// the scripting manager resolves at start-up. Attributes are read through field and type flags
// here, so these carry their data only.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdint>

namespace System
{
class Attribute : public Object
{
    QV_CLASS(Attribute, Object)
  public:
    Attribute() = default;
};

class AttributeUsageAttribute : public Attribute
{
    QV_CLASS(AttributeUsageAttribute, Attribute)
  public:
    AttributeUsageAttribute() : m_AttributeTarget(32767), m_AllowMultiple(false), m_Inherited(true) {}

    int32_t m_AttributeTarget; // AttributeTargets flags; All by default
    bool m_AllowMultiple;
    bool m_Inherited;
};

// A point in time as 100-nanosecond ticks since 0001-01-01, with the kind in the top two bits.
struct DateTime
{
    QV_STRUCT(DateTime)
    uint64_t _dateData;
};
} // namespace System
