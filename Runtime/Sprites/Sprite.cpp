/*
 * Computes a sprite's geometry from its stored rectangles and reads and writes its record. The UV
 * methods start from the packed rectangle in the render data and scale it by the texel size, while
 * the bounds come from the full rect, the offset and the pixels-per-unit scale. After a read the
 * mesh is checked, and a refused one is replaced by an empty mesh before anything can index with
 * it. The two dirty flags in the render data only mark work to be done; nothing is rebuilt here.
 */
#include "Runtime/Sprites/Sprite.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/MeshData/SharedMeshData.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/Textures/Texture2D.h"

#include <utility>

namespace
{
// The largest vertex count 16-bit indices address.
constexpr uint32_t kMaxSpriteVertexCount = 65536;
} // namespace

Sprite::Sprite(MemLabel label) : NamedObject(label) {}

Sprite::~Sprite() = default;

void Sprite::ReleaseBeforeDestroy()
{
    // No renderer draws sprites yet, so no user is told; the shared mesh goes with the render data.
    m_RD.ReleaseRenderingBuffers();
    NamedObject::ReleaseBeforeDestroy();
}

Texture2D* Sprite::GetTexture() const
{
    return m_RD.texture.Dereference();
}

Texture2D* Sprite::GetAlphaTexture() const
{
    return m_RD.alphaTexture.Dereference();
}

Vector4f Sprite::GetPadding() const
{
    // With a rect 64 wide and a packed rectangle 50 wide at offset 4, the left padding is 4 and
    // the right padding is 64 - (4 + 50) = 10.
    const Rectf& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

Vector4f Sprite::GetOuterUV() const
{
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    float tx = 0.0f, ty = 0.0f;
    texture->GetTexelSize(tx, ty);
    // With a texel size of 1/256, a packed rectangle at x 64 and 32 wide spans u from 0.25 to
    // 0.375.
    const Rectf& t = m_RD.textureRect;
    return Vector4f(tx * t.x, ty * t.y, tx * (t.x + t.width), ty * (t.y + t.height));
}

Vector4f Sprite::GetInnerUV() const
{
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    float tx = 0.0f, ty = 0.0f;
    texture->GetTexelSize(tx, ty);
    const Rectf& t = m_RD.textureRect;
    const Vector4f p = GetPadding();
    const Vector4f& b = m_Border;
    // The border is measured from the full rect, but the packed rectangle already lacks the
    // padding, so the padding is taken off the border first. A left border of 10 with a padding of
    // 4 puts the inner edge 6 texels inside the packed rectangle.
    return Vector4f(tx * (t.x + b.x - p.x), ty * (t.y + b.y - p.y), tx * (t.x + t.width - (b.z - p.z)),
                    ty * (t.y + t.height - (b.w - p.w)));
}

Vector2f Sprite::GetMinSize() const
{
    return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w);
}

AABB Sprite::GetBounds(Vector2f offset, bool flipX, bool flipY) const
{
    // All pixel values are divided by this scale, so it must not be zero. A rect 200 wide at 100
    // pixels per unit spans -1 to 1; an m_Offset.x of 50 moves that to -1.5 to 0.5. The offset
    // argument is already in world units and is added undivided.
    const float p = m_PixelsToUnits;
    float x0 = -m_Rect.width / (2.0f * p) - m_Offset.x / p + offset.x;
    float x1 = m_Rect.width / (2.0f * p) - m_Offset.x / p + offset.x;
    float y0 = -m_Rect.height / (2.0f * p) - m_Offset.y / p + offset.y;
    float y1 = m_Rect.height / (2.0f * p) - m_Offset.y / p + offset.y;
    // The flip mirrors around the origin after the offset is added, so the offset is mirrored too:
    // -1.5 to 0.5 becomes -0.5 to 1.5. The swap keeps x0 the smaller edge; without it the
    // half-width passed to AABB would be negative.
    if (flipX)
    {
        x0 = -x0;
        x1 = -x1;
        std::swap(x0, x1);
    }
    if (flipY)
    {
        y0 = -y0;
        y1 = -y1;
        std::swap(y0, y1);
    }
    return AABB(Vector3f((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0.0f), Vector3f((x1 - x0) * 0.5f, (y1 - y0) * 0.5f, 0.1f));
}

void Sprite::MarkAllRenderDataDirty()
{
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Sprite>(), sprites, false);
    for (Object* object : sprites)
    {
        // The cast holds because the search asked for objects of type Sprite.
        Sprite* sprite = static_cast<Sprite*>(object);
        sprite->m_RD.meshDirty = 1;
        sprite->m_RD.renderDataDirty = 1;
    }
}

const char* Sprite::FindInvalidRenderData(const SpriteRenderData& data)
{
    const SharedMeshData& mesh = data.GetMeshData();
    if (mesh.GetVertexCount() > kMaxSpriteVertexCount)
        return "more than 65536 vertices";
    // The shared check also takes blend shapes; sprites have none, so it gets an empty set.
    const BlendShapeData noShapes;
    return FindInvalidMeshData(mesh, noShapes);
}

void Sprite::CheckRenderData()
{
    const char* reason = FindInvalidRenderData(m_RD);
    if (reason == nullptr)
        return;
    ErrorFormatObject(GetInstanceID(), "Sprite '%s': its mesh is refused (%s)", GetName(), reason);
    // Only the mesh is dropped. The rectangles and texture references stay, so the UV and bounds
    // methods still answer for a refused sprite.
    m_RD.ClearMesh();
}

template <typename TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // A remapping pass only needs object references. The rectangles and numbers below hold none,
    // so it visits just the base class and the render data.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_RD, "m_RD");
        return;
    }
    else
    {
        transfer.Transfer(m_Rect, "m_Rect");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Border, "m_Border");
        transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_Extrude, "m_Extrude");
        transfer.Transfer(m_IsPolygon, "m_IsPolygon");
        transfer.Align();
        transfer.Transfer(m_RD, "m_RD");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            CheckRenderData();
            // The flags are compared as a whole, so the option counts only when it is the sole
            // flag set.
            if (transfer.GetFlags() == kSpriteRebuildRenderDataOption)
            {
                m_RD.meshDirty = 1;
                m_RD.renderDataDirty = 1;
            }
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Sprite)

void RegisterSpriteClasses()
{
    CompleteNativeClass({&TypeContainer<Sprite>::rtti, TypeOf<NamedObject>(), "Sprite", "", 213, sizeof(Sprite),
                         &ProduceObjectOfClass<Sprite>, false, false, nullptr, nullptr, nullptr});
}
