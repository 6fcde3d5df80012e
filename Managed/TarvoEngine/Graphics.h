#pragma once
// The managed immediate drawing: GL (begin, vertices and texture coordinates, end with the pass the
// last Material.SetPass applied; three matrix stacks; clears) and Graphics (a mesh drawn now).
// Static classes over internal calls (Graphics.api).
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class GL;
class Graphics;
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
