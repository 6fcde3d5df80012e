/*
 * Resolves animated property names to registered getter and setter functions in two steps.
 * GenerateBinding turns a name into its CRC-32, GetValueType turns that into a table index, and
 * the float accessors then work by index alone. Properties are only appended, so an index stays
 * valid for the object's life.
 */
#include "Runtime/Modules/GenericPropertyBinding.h"

#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Logging/Log.h"

#include <cstring>

bool GenericPropertyBinding::RegisterProperty(const char* name, const void* valueType, Getter getter, Setter setter)
{
    if (m_Count >= kMaxProperties)
    {
        ErrorString("GenericPropertyBinding: no room for another property (at most 16)");
        return false;
    }
    // Only the hash is kept, not the name. Duplicates are not rejected; the lookups stop at the
    // first match, so the earlier entry wins.
    m_Properties[m_Count++] = Property{ComputeCRC32(name, std::strlen(name)), getter, setter, valueType};
    return true;
}

float GenericPropertyBinding::GetFloatValue(Object* target, int propertyIndex) const
{
    // A property without a getter reads as 0; one without a setter ignores writes.
    if (propertyIndex < 0 || propertyIndex >= m_Count || m_Properties[propertyIndex].getter == nullptr)
        return 0.0f;
    return m_Properties[propertyIndex].getter(target);
}

void GenericPropertyBinding::SetFloatValue(Object* target, int propertyIndex, float value) const
{
    if (propertyIndex < 0 || propertyIndex >= m_Count || m_Properties[propertyIndex].setter == nullptr)
        return;
    m_Properties[propertyIndex].setter(target, value);
}

void GenericPropertyBinding::SetObjectReferenceValue(Object*, int, int32_t) const {}

int32_t GenericPropertyBinding::GetObjectReferenceValue(Object*, int) const
{
    return 0;
}

bool GenericPropertyBinding::GenerateBinding(const char* attributeName, bool isObjectReference,
                                             uint32_t& outAttribute) const
{
    if (isObjectReference || attributeName == nullptr)
        return false;
    uint32_t crc = ComputeCRC32(attributeName, std::strlen(attributeName));
    for (int i = 0; i < m_Count; ++i)
        if (m_Properties[i].nameCRC == crc)
        {
            outAttribute = crc;
            return true;
        }
    return false;
}

const void* GenericPropertyBinding::GetValueType(uint32_t attribute, bool isObjectReference,
                                                 int& outPropertyIndex) const
{
    if (isObjectReference)
        return nullptr;
    // outPropertyIndex is written only on a match, so callers must not read it after a failed
    // lookup.
    for (int i = 0; i < m_Count; ++i)
        if (m_Properties[i].nameCRC == attribute)
        {
            outPropertyIndex = i;
            return m_Properties[i].valueType;
        }
    return nullptr;
}
