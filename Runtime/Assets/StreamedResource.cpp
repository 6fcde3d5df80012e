/*
 * Compares two references to stored bytes by path, offset and size.
 */
#include "Runtime/Assets/StreamedResource.h"

bool StreamedResource::operator==(const StreamedResource& other) const
{
    return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
}
