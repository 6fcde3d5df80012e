/*
 * Puts the game clock and the key query under a test's control through two static fields, and
 * gives each test its own physics manager. SetUp replaces the engine calls and registers the
 * manager once the base fixture is up. TearDown runs the base first, then destroys the recorded
 * clips and the materials that appeared during the test, and unregisters the manager before
 * destroying it. The helpers create native objects and hand back their managed wrappers, leaving
 * clips and materials to that cleanup.
 */
#pragma once
// The cutscene kit's world, on the cutscene fixture (level time, frame time and play mode set by
// the test): the game clock and key presses set by the test too, a physics manager for rigid
// bodies, materials without a shader on mesh renderers (a property exists once it is set), legacy
// clips; FailedAsserts (Tests/Game/PuzzleTestSupport.h) notes assertions.
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsSDK.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectScopes.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Core/Cutscene/CutsceneTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
class CutsceneKitFixture : public CutsceneFixture
{
  public:
    // Answers Time_get_time only. The base fixture's s_Now feeds the time since level load, so a
    // test that needs both clocks has to move both.
    static inline float s_GameTime = 0.0f;
    static inline std::string s_KeyDown;

  protected:
    void SetUp() override
    {
        CutsceneFixture::SetUp();
        // Static fields outlive the fixture object, so each test has to start by resetting them.
        s_GameTime = 0.0f;
        s_KeyDown.clear();
        m_Time.emplace(TarvoEngine::icall::Time_get_time, &GameTime);
        m_Keys.emplace(TarvoEngine::icall::Input_GetKeyDownString, &KeyDown);
        {
            ConsoleCapture quiet;
            InitializePhysics();
        }
        m_Physics = Object::Produce(::TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault);
        // The defaults are filled in before the manager is registered, so a lookup through
        // kPhysicsManager doesn't meet it without them.
        m_Physics->ResetDefaults();
        m_Slot.emplace(kPhysicsManager, m_Physics);
        // TearDown compares against this snapshot, so materials that existed before the test
        // survive it.
        FindObjectsOfType(::TypeOf<::Material>(), m_MaterialsBefore, false);
    }
    void TearDown() override
    {
        // The base goes first, while the replaced calls, the physics manager, the clips and the
        // materials still exist.
        CutsceneFixture::TearDown();
        // The fixture owns these clips. A test that destroyed one itself would leave a dead
        // pointer in the list.
        for (::AnimationClip* clip : m_Clips)
            DestroySingleObject(clip);
        std::vector<::Object*> now;
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(m_MaterialsBefore.begin(), m_MaterialsBefore.end(), o) == m_MaterialsBefore.end())
                DestroySingleObject(o);
        // The slot is released before the manager is destroyed, so the registration never outlives
        // the object.
        m_Slot.reset();
        DestroySingleObject(m_Physics);
        CleanupPhysics();
        m_Keys.reset();
        m_Time.reset();
    }
    // The delayed destroys of the frame.
    static void EndOfFrame() { GetDelayedCallManager().Update(0x7fffffff); }
    // Counts lines, not occurrences: a line must begin with "2 " and contain the text somewhere.
    static int32_t WarningsWith(const std::string& text)
    {
        int32_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }
    static qv::Ref<TarvoEngine::Material> NewMaterial()
    {
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(::Material::CreateMaterial(nullptr, 0)));
    }
    // A mesh renderer with `slots` materials (shared) on the object.
    static qv::Ref<TarvoEngine::Renderer> RendererOn(qv::Ref<TarvoEngine::GameObject> go, int32_t slots)
    {
        // AddComponent<MeshRenderer> works on the native object, so the managed one is unwrapped
        // here and the new component wrapped again.
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        qv::Ref<TarvoEngine::Renderer> r =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        auto list = qv::Array<qv::Ref<TarvoEngine::Material>>::New(slots);
        // Each slot gets a material of its own, so setting a property on one slot leaves the
        // others alone.
        for (int32_t i = 0; i < slots; ++i)
            list->Data()[i] = NewMaterial();
        r->set_sharedMaterials(list);
        return r;
    }
    ::AnimationClip* Clip(const char* name, float length)
    {
        m_Clips.push_back(MakeLegacyClip(name, length));
        return m_Clips.back();
    }
    static qv::Ref<TarvoEngine::AnimationClip> Managed(::AnimationClip* clip)
    {
        return qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(clip));
    }
    // An object whose Animation holds the clips.
    qv::Ref<TarvoEngine::GameObject> Animated(const char* name, std::initializer_list<::AnimationClip*> list)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        auto* native = static_cast<::Animation*>(GetCachedNativePointer(animation.get()));
        dynamic_array<PPtr<::AnimationClip>> used(kMemAnimation);
        for (::AnimationClip* c : list)
            used.push_back(PPtr<::AnimationClip>(c));
        native->SetClips(used);
        return go;
    }

  private:
    static float GameTime() { return s_GameTime; }
    // A null name is treated as an empty one. The name "nokey" raises an argument error, and it is
    // checked before the comparison, so it raises even when s_KeyDown holds the same text.
    static bool KeyDown(qv::Ref<System::String> name)
    {
        const std::string text = name.IsNull() ? std::string() : name->ToUtf8();
        if (text == "nokey")
            qv::ThrowArgument("Input Key named: nokey is unknown");
        return text == s_KeyDown;
    }
    // Optional, so that the replacement begins in SetUp and ends in TearDown instead of following
    // the fixture's construction and destruction.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_time)>> m_Time;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Input_GetKeyDownString)>> m_Keys;
    Object* m_Physics = nullptr;
    std::optional<ScopedManager> m_Slot;
    std::vector<::Object*> m_MaterialsBefore;
    std::vector<::AnimationClip*> m_Clips;
};
} // namespace GameTest
