#include "Runtime/GfxDevice/GLES/DeviceStateObjectsGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
StateRecordGLES* g_CurrentStateRecordGLES = nullptr;

// Finds the object whose first `keyBytes` equal `key` in a sorted list, else inserts `make()`.
template <typename T, typename Make>
const T* FindOrInsertStateGLES(dynamic_array<T*>& list, const void* key, size_t keyBytes, Make make)
{
    size_t low = 0, high = list.size();
    while (low < high)
    {
        const size_t mid = (low + high) / 2;
        const int order = memcmp(list[mid], key, keyBytes);
        if (order == 0)
            return list[mid];
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    T* object = TARVO_NEW(T, kMemGfxDevice)();
    make(*object);
    list.insert(list.begin() + low, object);
    return object;
}

template <typename T> void DeleteStatesGLES(dynamic_array<T*>& list)
{
    for (T* object : list)
        TARVO_DELETE(object, kMemGfxDevice);
    list.clear();
}
} // namespace

// Every key is the object's leading bytes: the description (blend, stencil, raster) or {write,
// compare function, GL function} (depth).
static_assert(offsetof(CachedBlendStateGLES, record) == 0 && offsetof(GLBlendRecord, description) == 0,
              "blend key leads");
static_assert(offsetof(CachedStencilStateGLES, record) == 0 && offsetof(GLStencilRecord, description) == 0,
              "stencil key leads");

DeviceStateObjectsGLES::~DeviceStateObjectsGLES()
{
    DeleteStatesGLES(m_Blend);
    DeleteStatesGLES(m_Depth);
    DeleteStatesGLES(m_Stencil);
    DeleteStatesGLES(m_Raster);
}

const CachedBlendStateGLES* DeviceStateObjectsGLES::GetBlend(const GfxBlendDesc& desc)
{
    static_assert(sizeof(desc) == sizeof(GLBlendRecord::description), "blend description size");
    return FindOrInsertStateGLES(
        m_Blend, &desc, sizeof(desc),
        [&](CachedBlendStateGLES& s)
        { GLEnumTablesGLES::ConvertBlendState(reinterpret_cast<const uint8_t*>(&desc), s.record); });
}

const CachedDepthStateGLES* DeviceStateObjectsGLES::GetDepth(const GfxDepthDesc& desc)
{
    CachedDepthStateGLES key;
    key.write = desc.write;
    key.func = desc.func;
    key.glFunc = static_cast<uint16_t>(GLEnumTablesGLES::CompareFunction(desc.func));
    return FindOrInsertStateGLES(m_Depth, &key, sizeof(key), [&](CachedDepthStateGLES& s) { s = key; });
}

const CachedStencilStateGLES* DeviceStateObjectsGLES::GetStencil(const GfxStencilDesc& desc)
{
    static_assert(sizeof(desc) == sizeof(GLStencilRecord::description), "stencil description size");
    return FindOrInsertStateGLES(
        m_Stencil, &desc, sizeof(desc),
        [&](CachedStencilStateGLES& s)
        { GLEnumTablesGLES::ConvertStencilState(reinterpret_cast<const uint8_t*>(&desc), s.record); });
}

const CachedRasterStateGLES* DeviceStateObjectsGLES::GetRaster(const GfxRasterDesc& desc)
{
    return FindOrInsertStateGLES(m_Raster, &desc, sizeof(desc), [&](CachedRasterStateGLES& s) { s.desc = desc; });
}

StateRecordGLES* GetCurrentStateRecordGLES()
{
    return g_CurrentStateRecordGLES;
}

void SetCurrentStateRecordGLES(StateRecordGLES* record)
{
    g_CurrentStateRecordGLES = record;
}
