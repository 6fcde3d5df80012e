#pragma once
// CanvasCheck, on the element of the canvas data's overlay canvas (80 x 80 at the screen's centre):
// gives the element a quad made through CanvasRenderer.CreateUIVertexStream and back through
// SplitUIVertexStreams into a mesh, drawn with the default canvas material and a 4 x 4 script
// texture (texel (x, y) has red 64x + 32 and green 64y + 32, point filtered), and adds a camera
// that clears to blue. On its second Update it reports whether RectTransformUtility finds the quad's
// centre inside and the point one pixel right of it outside. With `clipLeftHalf` the quad's
// renderer clips to the quad's left half.
#include "Managed/TarvoEngine/UI.h"

namespace PlayerCheck
{
class CanvasCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(CanvasCheck, TarvoEngine::GameBehaviour)
  public:
    CanvasCheck() = default;
    void Start();
    void Update();

    qv::Ref<TarvoEngine::RectTransform> quad;
    int32_t updates = 0;
    bool clipLeftHalf = false;
};
} // namespace PlayerCheck
