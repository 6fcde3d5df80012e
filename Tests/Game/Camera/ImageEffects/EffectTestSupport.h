/*
 * Puts recorders in place of the blit, temporary-texture, device-query, pass-count and frame-time
 * calls, so a test can run an effect's frame and compare what it drew as text. The recorders are
 * static functions, so what they write and what they answer lives in static members that SetUp
 * resets before each test. A test builds shaders and textures with the factory methods, sets the
 * answers it needs, runs the effect and then reads the logs. A free function beside the fixture
 * checks an effect class's attributes without drawing anything.
 */
#pragma once
// A fixture for the camera effects: every blit, multi-tap blit and pooled temporary goes through a
// recorder instead of the device, shaders are named and unsupported by name, and the device's
// answers (image effects, render textures, depth format), the pass count and the frame time are
// the test's.
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace GameTest
{
// The effect class's menu path, its edit-mode mark and whether it requires a camera.
inline void ExpectEffectClass(const qv::TypeInfo* type, const char* menu, bool camera)
{
    // The attribute list is read after this call, which has to stay ahead of the checks below.
    qv::EnsureDescribed(type);
    EXPECT_TRUE(type->HasAttribute(&TarvoEngine::EditModeAttribute::s_Type)) << menu;
    // The placeholder keeps two cases apart: a class without a menu attribute stays at "(none)",
    // while an attribute with null text reads as "". Expecting "" therefore still demands that the
    // attribute is there.
    std::string found = "(none)";
    for (uint32_t i = 0; i < type->attributes.count; ++i)
        if (type->attributes.items[i].type == &TarvoEngine::ComponentMenuAttribute::s_Type)
            found = type->attributes.items[i].text != nullptr ? type->attributes.items[i].text : "";
    EXPECT_EQ(found, menu);
    // A null array counts as no requirement: the loop below is skipped and hasCamera stays false.
    // Entries are matched by the identity of the type object, not by name.
    qv::Ref<qv::Array<qv::Ref<System::Type>>> required =
        TarvoEngine::AttributeHelperEngine::GetRequiredComponents(qv::GetTypeObject(type));
    bool hasCamera = false;
    for (int32_t i = 0; !required.IsNull() && i < required->Length(); ++i)
        hasCamera |= (*required)[i].get() == TarvoEngine::TypeObjectOf<TarvoEngine::Camera>().get();
    EXPECT_EQ(hasCamera, camera) << menu;
}

class EffectFixture : public MaterialFixture
{
  public:
    // One line per draw: "<shader>:<pass> <from> > <to>" ("copy" for a plain copy, pass "taps" for a
    // multi-tap blit), a texture written as its size or "null".
    static inline std::vector<std::string> s_Blits;
    // The taps of every multi-tap blit, in order.
    static inline std::vector<TarvoEngine::Vector2> s_Taps;
    // "take WxH" and "release WxH", in order.
    static inline std::vector<std::string> s_Pool;
    // Names put here make Supported answer false; a name that is absent counts as supported.
    static inline std::set<std::string> s_Unsupported;
    // Every shader asked whether it is supported, by name, in order.
    static inline std::vector<std::string> s_Asked;
    // s_DepthFormat answers for whatever format is asked about, not just a depth one. With
    // s_PoolFails set, Take returns null and logs nothing, so a failed take doesn't upset
    // Outstanding.
    static inline bool s_ImageEffects = true, s_RenderTextures = true, s_DepthFormat = true, s_PoolFails = false;
    // Every multi-tap blit after this many raises the engine's argument exception (-1: none does).
    static inline int32_t s_TapsBeforeFailure = -1;
    // One count shared by every material, whatever its shader.
    static inline int32_t s_PassCount = 1;
    static inline float s_DeltaTime = 1.0f / 60.0f;
    // Called with the material of every material blit, before it is recorded.
    static inline std::function<void(const qv::Ref<TarvoEngine::Material>&)> s_Watch;

  protected:
    // The static members outlive a test, so each one is put back to its default here; otherwise
    // one test's logs and answers would leak into the next. This happens before the recorders go
    // in, so the first recorded call already finds clean state.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        // Take is static but has to build its texture through the fixture's own NewTexture, so the
        // running fixture must be reachable before Take is installed.
        s_Self = this;
        s_Blits.clear();
        s_Taps.clear();
        s_Pool.clear();
        s_Unsupported.clear();
        s_Asked.clear();
        s_ImageEffects = s_RenderTextures = s_DepthFormat = true;
        s_PoolFails = false;
        s_TapsBeforeFailure = -1;
        s_PassCount = 1;
        s_DeltaTime = 1.0f / 60.0f;
        // A watcher may hold references to locals of the test that set it, as the vignette test's
        // does, so it must be gone before another test draws.
        s_Watch = nullptr;
        using namespace TarvoEngine::icall;
        m_Copy.emplace(Graphics_Blit, &Copy);
        m_Through.emplace(Graphics_Internal_BlitMaterial, &Through);
        m_MultiTap.emplace(Graphics_Internal_BlitMultiTap, &MultiTap);
        m_Take.emplace(RenderTexture_GetTemporary, &Take);
        m_Release.emplace(RenderTexture_ReleaseTemporary, &Release);
        m_Effects.emplace(SystemInfo_get_supportsImageEffects, &Effects);
        m_Textures.emplace(SystemInfo_get_supportsRenderTextures, &Textures);
        m_Format.emplace(SystemInfo_SupportsRenderTextureFormat, &Format);
        m_Supported.emplace(Shader_get_isSupported, &Supported);
        m_Passes.emplace(Material_get_passCount, &Passes);
        m_Delta.emplace(Time_get_deltaTime, &Delta);
    }
    // Undoes SetUp in reverse: the recorders go first, last installed to first, then s_Self, which
    // Take needs for as long as it can be called, and the base fixture last.
    void TearDown() override
    {
        m_Delta.reset();
        m_Passes.reset();
        m_Supported.reset();
        m_Format.reset();
        m_Textures.reset();
        m_Effects.reset();
        m_Release.reset();
        m_Take.reset();
        m_MultiTap.reset();
        m_Through.reset();
        m_Copy.reset();
        s_Self = nullptr;
        MaterialFixture::TearDown();
    }
    // The name is what Supported looks up and what the blit lines print, so shaders in one test
    // need different names to be told apart. The native object is also added to natives, the list
    // it shares with NewTexture.
    qv::Ref<TarvoEngine::Shader> NewShader(const char* name)
    {
        auto* shader =
            static_cast<::Shader*>(Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetName(name);
        natives.push_back(shader);
        return qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    }
    // The size is set through the wrapper because Size reads it back the same way; it is the
    // texture's identity in the logs. Two textures of equal size look alike there.
    qv::Ref<TarvoEngine::RenderTexture> NewTexture(int32_t w, int32_t h)
    {
        auto* rt = static_cast<::RenderTexture*>(
            Object::Produce(::TypeOf<::RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        natives.push_back(rt);
        qv::Ref<TarvoEngine::RenderTexture> r =
            qv::AsObject<TarvoEngine::RenderTexture>(GetOrCreateScriptingWrapper(rt));
        r->set_width(w);
        r->set_height(h);
        return r;
    }
    // Takes minus releases: zero once every temporary came back.
    static int32_t Outstanding()
    {
        int32_t n = 0;
        // rfind with position 0 tests for a prefix. "take 64x32", "take 32x16", "release 64x32"
        // gives 1 + 1 - 1 = 1, one temporary still out. Any line that doesn't begin with "take"
        // counts as a release.
        for (const std::string& line : s_Pool)
            n += line.rfind("take", 0) == 0 ? 1 : -1;
        return n;
    }
    static std::string Size(const qv::Ref<TarvoEngine::Texture>& t)
    {
        return t == nullptr ? "null" : std::to_string(t->get_width()) + "x" + std::to_string(t->get_height());
    }

  private:
    static std::string Line(const char* what, const qv::Ref<TarvoEngine::Texture>& from,
                            const qv::Ref<TarvoEngine::RenderTexture>& to)
    {
        return std::string(what) + " " + Size(from) + " > " + Size(to);
    }
    // Needs a material with a shader that has a name; both are read without a null check.
    static std::string Named(const qv::Ref<TarvoEngine::Material>& m, const std::string& pass)
    {
        return m->get_shader()->get_name()->ToUtf8() + ":" + pass;
    }
    static void Copy(qv::Ref<TarvoEngine::Texture> from, qv::Ref<TarvoEngine::RenderTexture> to)
    {
        s_Blits.push_back(Line("copy", from, to));
    }
    static void Through(qv::Ref<TarvoEngine::Texture> from, qv::Ref<TarvoEngine::RenderTexture> to,
                        qv::Ref<TarvoEngine::Material> m, int32_t pass, bool)
    {
        // Running the watcher at the moment of the blit lets a test read properties that a later
        // blit with the same material will overwrite. Plain copies and multi-tap blits don't reach
        // it.
        if (s_Watch)
            s_Watch(m);
        s_Blits.push_back(Line(Named(m, std::to_string(pass)).c_str(), from, to));
    }
    static void MultiTap(qv::Ref<TarvoEngine::Texture> from, qv::Ref<TarvoEngine::RenderTexture> to,
                         qv::Ref<TarvoEngine::Material> m, qv::Ref<qv::Array<TarvoEngine::Vector2>> taps)
    {
        // With a start value of 2, two blits are recorded while the counter goes 2, 1, 0, and the
        // third raises. The counter then stays at 0, so later ones raise too. A failing blit
        // leaves no line and no taps, since it raises before recording; -1 passes both tests
        // untouched.
        if (s_TapsBeforeFailure == 0)
            RaiseArgumentException("the blit failed");
        if (s_TapsBeforeFailure > 0)
            --s_TapsBeforeFailure;
        s_Blits.push_back(Line(Named(m, "taps").c_str(), from, to));
        for (int32_t i = 0; i < taps->Length(); ++i)
            s_Taps.push_back((*taps)[i]);
    }
    // Depth, format and the other arguments are ignored, and each call makes a new texture, so
    // nothing is reused after a release.
    static qv::Ref<TarvoEngine::RenderTexture> Take(int32_t w, int32_t h, int32_t, TarvoEngine::RenderTextureFormat,
                                                    TarvoEngine::RenderTextureReadWrite, int32_t,
                                                    TarvoEngine::VRTextureUsage)
    {
        if (s_PoolFails)
            return nullptr;
        s_Pool.push_back("take " + std::to_string(w) + "x" + std::to_string(h));
        return s_Self->NewTexture(w, h);
    }
    // Only logs. The texture itself is left as it is, so a test can still read one after its
    // release.
    static void Release(qv::Ref<TarvoEngine::RenderTexture> t) { s_Pool.push_back("release " + Size(t)); }
    static bool Effects() { return s_ImageEffects; }
    static bool Textures() { return s_RenderTextures; }
    static bool Format(TarvoEngine::RenderTextureFormat) { return s_DepthFormat; }
    // Asking twice logs twice; a test that cares about order has to drop the repeats itself.
    static bool Supported(qv::Ref<TarvoEngine::Shader> shader)
    {
        const std::string name = shader->get_name()->ToUtf8();
        s_Asked.push_back(name);
        return s_Unsupported.count(name) == 0;
    }
    static int32_t Passes(qv::Ref<TarvoEngine::Material>) { return s_PassCount; }
    static float Delta() { return s_DeltaTime; }

    static inline EffectFixture* s_Self = nullptr;
    // Optional, so that the fixture can be constructed with nothing replaced and SetUp and
    // TearDown decide when each replacement starts and ends.
    template <class Stub> using Scoped = std::optional<ScopedInternalCall<Stub>>;
    Scoped<decltype(TarvoEngine::icall::Graphics_Blit)> m_Copy;
    Scoped<decltype(TarvoEngine::icall::Graphics_Internal_BlitMaterial)> m_Through;
    Scoped<decltype(TarvoEngine::icall::Graphics_Internal_BlitMultiTap)> m_MultiTap;
    Scoped<decltype(TarvoEngine::icall::RenderTexture_GetTemporary)> m_Take;
    Scoped<decltype(TarvoEngine::icall::RenderTexture_ReleaseTemporary)> m_Release;
    Scoped<decltype(TarvoEngine::icall::SystemInfo_get_supportsImageEffects)> m_Effects;
    Scoped<decltype(TarvoEngine::icall::SystemInfo_get_supportsRenderTextures)> m_Textures;
    Scoped<decltype(TarvoEngine::icall::SystemInfo_SupportsRenderTextureFormat)> m_Format;
    Scoped<decltype(TarvoEngine::icall::Shader_get_isSupported)> m_Supported;
    Scoped<decltype(TarvoEngine::icall::Material_get_passCount)> m_Passes;
    Scoped<decltype(TarvoEngine::icall::Time_get_deltaTime)> m_Delta;
};
} // namespace GameTest
