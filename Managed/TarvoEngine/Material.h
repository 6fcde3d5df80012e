#pragma once
// The managed shaders and materials. Shader is the scripts' handle on a shader and on the global
// shader state (keywords, the maximum LOD, global properties); Material holds a shader with
// property values and keywords. Their state lives in the engine: every read and write is an
// internal call (Material.api); properties named by text are looked up by ID on every call.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"

namespace TarvoEngine
{
class Shader;
class Material;
class SortingLayer;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Material.api.h"

namespace TarvoEngine
{
class Shader : public Object
{
    QV_CLASS(Shader, Object)
    // Find (null for an unknown name), isSupported (false when the shader runs as the error
    // shader), the global keywords (256 at most), the global maximum LOD, the global properties by
    // name or ID (built-in vector and matrix IDs go to the device), PropertyToID (-1 for null).
    QV_API_TarvoEngine_Shader Shader() = default;
};

class Material : public Object
{
    QV_CLASS(Material, Object)
    // The shader, the main colour and texture ("_Color", "_MainTex"), the property setters and
    // getters by name or ID (SetInt stores a float; colours and vectors share one store), the pass
    // count, SetPass for immediate drawing, the render queue, the keywords.
    QV_API_TarvoEngine_Material Material() = default;

  private:
    static qv::Ref<System::String> MainColorName() { return QV_STR(u"_Color"); }
    static qv::Ref<System::String> MainTextureName() { return QV_STR(u"_MainTex"); }
};

using MaterialArray = qv::Array<qv::Ref<Material>>;
} // namespace TarvoEngine

namespace TarvoEngine
{
// Sorting layers by their unique IDs; the value is the layer's place relative to the default layer.
class SortingLayer final : public System::Object
{
    QV_CLASS(SortingLayer, System::Object)
    QV_API_TarvoEngine_SortingLayer SortingLayer() = default;
};
} // namespace TarvoEngine
