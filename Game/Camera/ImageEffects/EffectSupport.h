#pragma once
// What the effects of both families share: their hidden materials, the frame's temporaries (given
// back on every way out of the callback, a blit that throws included) and settings that are not
// finite numbers.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
// A material of the shader, hidden and never saved (hide flags 61); null without a shader.
qv::Ref<TarvoEngine::Material> CreateHiddenMaterial(const qv::Ref<TarvoEngine::Shader>& shader);
// Destroys the material at once when it exists and forgets it.
void DestroyHiddenMaterial(qv::Ref<TarvoEngine::Material>& material);

// Adds the depth-and-normals bit (2), or the depth bit (1), to the depth texture mode of the camera on
// the effect's object; no bit is ever removed.
void AskForDepthNormals(qv::Ref<TarvoEngine::Component> effect);
void AskForDepth(qv::Ref<TarvoEngine::Component> effect);

// The text followed by the effect's object's name, as a warning naming that object, the first time only.
void WarnOnce(qv::Ref<System::String> text, bool& warned, qv::Ref<TarvoEngine::Component> effect);

// The value when finite, else the fallback; the first such value sets `warned` and warns, naming the
// effect's object.
float FiniteSetting(float value, float fallback, bool& warned, qv::Ref<TarvoEngine::Component> effect);

// The pooled textures one image callback takes; all still held are released when it goes out of
// scope.
class EffectTemporaries
{
  public:
    EffectTemporaries() = default;
    EffectTemporaries(const EffectTemporaries&) = delete;
    EffectTemporaries& operator=(const EffectTemporaries&) = delete;
    ~EffectTemporaries();
    // A temporary of at least 1 x 1 pixels; null when the pool cannot give one.
    qv::Ref<TarvoEngine::RenderTexture> Take(int32_t width, int32_t height);
    // Gives one back before the callback ends.
    void Release(const qv::Ref<TarvoEngine::RenderTexture>& texture);

  private:
    // On the callback's stack, which the collector scans.
    qv::Ref<TarvoEngine::RenderTexture> m_Held[8]{};
};
} // namespace Game
