#pragma once
// The managed immediate drawing: GL (begin, vertices and texture coordinates, end with the pass the
// last Material.SetPass applied; three matrix stacks; clears) and Graphics (a mesh or a texture drawn now).
// Static classes over internal calls (Graphics.api).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class GL;
class Graphics;
class Gizmos;

// 72 bytes: what Graphics.DrawTexture hands the engine, by reference. Texture drawing starts from
// an all-zero record.
struct Internal_DrawTextureArguments
{
    QV_STRUCT(Internal_DrawTextureArguments)
    Rect screenRect;
    Rect sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    Color32 color;
    int32_t pass;
    qv::Ref<Texture> texture;
    qv::Ref<Material> mat;
};
static_assert(sizeof(Internal_DrawTextureArguments) == 72);

// The record of the ten-argument DrawTexture: the colour as Color32 (clamped, times 255, truncated).
Internal_DrawTextureArguments MakeDrawTextureArguments(Rect screenRect, qv::Ref<Texture> texture, Rect sourceRect,
                                                       int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                                                       int32_t bottomBorder, Color color, qv::Ref<Material> mat,
                                                       int32_t pass);
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Graphics.api.h"

namespace TarvoEngine
{
class GL final : public System::Object
{
    QV_CLASS(GL, System::Object)
    // Begin takes 1 lines, 2 line strip, 4 triangles, 5 triangle strip, 7 quads (another mode
    // raises "Invalid mode for GL.Begin"); the stacks hold 16 entries; Clear without a depth uses 1.
    QV_API_TarvoEngine_GL GL() = default;

    static constexpr int32_t LINES = 1;
    static constexpr int32_t LINE_STRIP = 2;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;
};

class Graphics final : public System::Object
{
    QV_CLASS(Graphics, System::Object)
    friend class GUI; // GUI.DrawTexture hands its record to Internal_DrawTexture
#define TARVO_GRAPHICS_STATICS(F) F(public, int32_t, maxDrawMeshInstanceCount, 0)
    QV_STATICS(Graphics, TARVO_GRAPHICS_STATICS)
#undef TARVO_GRAPHICS_STATICS
    // DrawMeshNow draws with the pass the last Material.SetPass applied (-1: every sub-mesh).
    QV_API_TarvoEngine_Graphics Graphics() = default;
    static void StaticConstructorBody(Statics& s)
    {
        s.maxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount();
    }
};
} // namespace TarvoEngine

namespace TarvoEngine
{
// Editor debug drawing: in a player every call does nothing.
class Gizmos final : public System::Object
{
    QV_CLASS(Gizmos, System::Object)
    QV_API_TarvoEngine_Gizmos Gizmos() = default;
};
} // namespace TarvoEngine
