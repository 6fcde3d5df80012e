#pragma once
// A property sheet that shadow and sky rendering fill while they draw: new floats, vectors and
// matrices go to a pending list (their value bytes already in the sheet) and join the type groups
// all at once, right before the sheet is handed to the device. Owned directly, never through
// Release.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"

#include <cstdint>

class DynamicPropertySheet : public ShaderPropertySheet
{
  public:
    struct PendingProperty
    {
        int32_t type; // float, vector or matrix
        int32_t id;
        uint32_t desc;
    };

    explicit DynamicPropertySheet(MemLabel label = kMemShader);
    // Queues a float, vector or matrix property (arraySize elements) and answers its value bytes
    // to fill; null for another type or when the value block is full (logged).
    uint8_t* AddPendingProperty(int32_t id, ShaderPropertyType type, int arraySize);
    size_t GetPendingCount() const { return m_Pending.size(); }
    // Inserts the pending properties after the existing ones of their type, in list order.
    void FlushPendingProperties();
    // The sheet's properties and the pending ones go.
    void Clear(bool keepMemory);

  private:
    dynamic_array<PendingProperty> m_Pending;
};
