#pragma once
// The script-draw variant's script, on a camera over the screen's upper right eighth: at its start
// it gives the line renderer "ScriptDraw.Line" three points with widths 0.1 to 0.5 and the object
// "ScriptDraw.Mesh" a mesh written through SetVertices and SetTriangles; after its camera has drawn,
// it fills the camera's viewport with GL.LoadOrtho's quad (0, 0)-(1, 1) and draws a line strip
// across its middle. Tests/Classes/PlayerEndToEnd.py (case script_draw) checks the pixels.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"

namespace PlayerCheck
{
// Colours of the quad, the strip, the line renderer and the mesh.
constexpr float kScriptDrawQuad[3] = {1.0f, 1.0f, 0.0f};
constexpr float kScriptDrawStrip[3] = {1.0f, 0.0f, 1.0f};
constexpr float kScriptDrawLine[3] = {0.0f, 1.0f, 1.0f};
constexpr float kScriptDrawMesh[3] = {1.0f, 0.0f, 0.0f};

#define TARVO_SCRIPT_DRAW_CHECK_FIELDS(F)                                                                              \
    F(private, qv::Ref<TarvoEngine::Material>, m_Quad, )                                                               \
    F(private, qv::Ref<TarvoEngine::Material>, m_Strip, )
class ScriptDrawCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ScriptDrawCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ScriptDrawCheck, TARVO_SCRIPT_DRAW_CHECK_FIELDS)
  public:
    void Start();
    void OnPostRender();
};
#undef TARVO_SCRIPT_DRAW_CHECK_FIELDS
} // namespace PlayerCheck
