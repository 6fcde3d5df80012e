#pragma once
// TextGeneratorCheck, on the element of the text data's overlay canvas (200 x 60 at the screen's
// centre): lays "Tarvo" out with a TextGenerator (the built-in font at size 24, centred, extents
// 200 x 60), prints each character's rectangle from the generator's vertices (element units, y up,
// the element's centre at 0, 0), and draws the mesh of those vertices with the font's material over
// a camera that clears to black (made when the scene has none). Below stencil masks it draws the
// glyphs with the canvas material's stencil-testing copy for its depth instead, which it holds.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/UI.h"

namespace PlayerCheck
{
#define TARVO_TEXT_GENERATOR_CHECK_FIELDS(F)                                                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::Material>, m_StencilMaterial, )
class TextGeneratorCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextGeneratorCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextGeneratorCheck, TARVO_TEXT_GENERATOR_CHECK_FIELDS)
  public:
    void Start();
    // Gives the stencil-testing copy back to the masks' cache.
    void OnDestroy();
};
#undef TARVO_TEXT_GENERATOR_CHECK_FIELDS
} // namespace PlayerCheck
