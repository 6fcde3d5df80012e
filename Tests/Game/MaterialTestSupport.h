#pragma once
// Renderers with materials for the game suites, on the puzzle fixture: materials without a shader,
// mesh renderers holding them, and the renderers' own copies (made by reading Renderer.materials)
// destroyed with the rest when the test ends.
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <vector>

namespace GameTest
{
class MaterialFixture : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        FindObjectsOfType(::TypeOf<::Material>(), before, false);
    }
    void TearDown() override
    {
        PuzzleFixture::TearDown();
        std::vector<::Object*> now;
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(before.begin(), before.end(), o) == before.end() &&
                std::find(natives.begin(), natives.end(), o) == natives.end())
                natives.push_back(o);
        for (::Object* o : natives)
            DestroySingleObject(o);
    }
    qv::Ref<TarvoEngine::Material> NewMaterial()
    {
        ::Material* m = ::Material::CreateMaterial(nullptr, 0);
        natives.push_back(m);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    // A mesh renderer with `slots` materials on the object.
    qv::Ref<TarvoEngine::Renderer> RendererOn(qv::Ref<TarvoEngine::GameObject> go, int32_t slots)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        qv::Ref<TarvoEngine::Renderer> r =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        auto list = qv::Array<qv::Ref<TarvoEngine::Material>>::New(slots);
        for (int32_t i = 0; i < slots; ++i)
            list->Data()[i] = NewMaterial();
        r->set_sharedMaterials(list);
        return r;
    }
    std::vector<::Object*> natives;
    std::vector<::Object*> before;
};
} // namespace GameTest
