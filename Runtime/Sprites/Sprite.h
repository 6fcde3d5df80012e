#pragma once
// Sprite (class 213): a named rectangle of a texture drawn as a 2D image: where it lies in its
// texture, its offset and pivot, its nine-slice border, its pixels-per-unit scale and its render
// data (the packed rectangle and a small mesh). The UI library, the splash screen and scripts read
// its geometry; the sprite renderer is not built.
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Sprites/SpriteRenderData.h"

#include <cstdint>

class Sprite : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Sprite(MemLabel label);
    ~Sprite() override;

    void ReleaseBeforeDestroy() override;

    static const char* GetTypeString() { return "Sprite"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    // The texture (and the split-off alpha texture) when its reference resolves, else null.
    Texture2D* GetTexture() const;
    Texture2D* GetAlphaTexture() const;
    const Rectf& GetRect() const { return m_Rect; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    const Vector4f& GetBorder() const { return m_Border; }

    // (left, bottom, right, top): the part of the rect the packed rectangle leaves out.
    Vector4f GetPadding() const;
    // Texture coordinates of the packed rectangle, and of it less the border; (0, 0, 1, 1) without
    // a texture.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // (left + right, bottom + top) of the border.
    Vector2f GetMinSize() const;
    // The sprite's box in world units; z extent 0.1.
    AABB GetBounds(Vector2f offset = Vector2f(0.0f, 0.0f), bool flipX = false, bool flipY = false) const;
    // Whether the texture rect is valid (not tightly packed).
    bool IsRectanglePacked() const { return (m_RD.settingsRaw & kSpritePackingMask) != kSpritePackedTight; }
    bool IsPacked() const { return (m_RD.settingsRaw & kSpritePacked) != 0; }

    // Both update flags of every loaded sprite (textures were reloaded).
    static void MarkAllRenderDataDirty();

    // Render data whose indices reach past the vertices, whose sub-meshes pass the index buffer or
    // with more than 65,536 vertices: null when sound, else why not.
    static const char* FindInvalidRenderData(const SpriteRenderData& data);

    Rectf m_Rect;
    Vector2f m_Offset;
    Vector4f m_Border = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2f m_Pivot;
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;

  private:
    // Refused render data is logged once, naming the sprite, and leaves an empty mesh.
    void CheckRenderData();

    SpriteRenderData m_RD;
};

// The option value of a reading transfer after which the render data is rebuilt.
constexpr uint32_t kSpriteRebuildRenderDataOption = 0x4000;

// The Sprite class joins the class registry.
void RegisterSpriteClasses();
