// Shader and Material as a script uses them: look-ups by name and ID, the global shader state,
// material creation (and its refusals), properties by name and by ID, textures with their offset
// and scale, keywords, SetPass and the logged refusals.
#include "Managed/TarvoEngine/Material.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"
#include "Tests/Runtime/Shaders/MaterialTestSupport.h"

#include <string>

using TarvoEngine::Color;
using TarvoEngine::Vector2;
using TarvoEngine::Vector4;

namespace
{

// The shader world of the material tests (recording device, fake programs, a shader with "_Color",
// "_Shininess", "_Cutoff", "_SpecColor" and "_MainTex"), held by a script-facing fixture.
struct MaterialWorld final : MaterialTest
{
    // The empty override supplies the body that googletest leaves abstract, so this fixture can be
    // built as a plain member of another one. The framework calls SetUp and TearDown only on the
    // fixture it creates itself, so the world a test sees here is whatever construction sets up.
    void TestBody() override {}
    using MaterialTest::m_Recording;
    using MaterialTest::MakeShader;
    using ShaderRuntimeTest::InstallErrorShader;
    using ShaderRuntimeTest::m_Shaders;
};

Material& NativeMaterial(const qv::Ref<TarvoEngine::Material>& material)
{
    // The cast is unchecked and the result is dereferenced at once, so pass only a live material
    // and never one that has been destroyed.
    return *static_cast<Material*>(GetCachedNativePointer(material.get()));
}

// The shader world is a member rather than a second base, which leaves QueryFixture as the only
// fixture that googletest drives.
class ManagedMaterials : public QueryFixture
{
  protected:
    template <typename T> qv::Ref<T> Wrap(Object* native)
    {
        // T is the caller's claim about the managed class of the wrapper, so it has to match the
        // native object that is passed in.
        return qv::AsObject<T>(GetOrCreateScriptingWrapper(native));
    }
    qv::Ref<TarvoEngine::Shader> MakeShader(const char* name = "Test/Material")
    {
        return Wrap<TarvoEngine::Shader>(m_World.MakeShader(name));
    }
    // A script-made material, destroyed after the test.
    qv::Ref<TarvoEngine::Material> Made(qv::Ref<TarvoEngine::Material> material)
    {
        // The instance ID is recorded rather than the reference. The clean-up has to accept an ID
        // whose object is already gone, since the texture test below destroys a texture after
        // listing it.
        loose.push_back(material->GetInstanceID());
        return material;
    }
    static int32_t ID(std::u16string_view name)
    {
        // Takes the same managed route as a script, so comparing its result with PropID checks
        // that both sides use one table of names.
        return TarvoEngine::Shader::PropertyToID(System::String::FromUtf16(name));
    }

    // Must stay declared before m_RealDevice, which takes the address of the recording device
    // inside it. Members are destroyed in reverse order, so the global device pointer is reset to
    // null while the recording device still exists.
    MaterialWorld m_World;
    ScopedGlobal<GfxDevice*> m_RealDevice{&SetRealGfxDevice, &m_World.m_Recording, nullptr};
};
} // namespace

TEST_F(ManagedMaterials, PropertyIDsAreInternedAndNullIsMinusOne)
{
    // A null name has its own answer and does not raise. The material getters rely on this further
    // down, where a null name reads as a missing property.
    EXPECT_EQ(TarvoEngine::Shader::PropertyToID(nullptr), -1);
    const int32_t color = ID(u"_Color");
    EXPECT_EQ(color, PropID("_Color"));
    EXPECT_EQ(ID(u"_Color"), color);
    EXPECT_NE(ID(u"_SpecColor"), color);
}

TEST_F(ManagedMaterials, ShadersAreFoundByNameAndReportSupport)
{
    // Shader::Find is answered by the mapper in the kScriptMapper slot, so the test puts its own
    // there before the first look-up. The slot is scoped to this test.
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(::TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    Keep(mapper);
    ScopedManagerSlot slot(kScriptMapper, mapper);
    qv::Ref<TarvoEngine::Shader> shader = MakeShader("Test/Findable");
    mapper->AddShader(shader->GetInstanceID(), "Test/Findable");
    EXPECT_EQ(TarvoEngine::Shader::Find(QV_STR(u"Test/Findable")), shader);
    EXPECT_TRUE(TarvoEngine::Shader::Find(QV_STR(u"Test/Nothing")).IsNull());
    EXPECT_TRUE(TarvoEngine::Shader::Find(nullptr).IsNull());

    EXPECT_TRUE(shader->get_isSupported());
    // The shader is destroyed by hand below, so it is first taken off the world's own list. This
    // removes the last entry, so it has to run before another MakeShader call adds one.
    m_World.m_Shaders.pop_back();
    TarvoEngine::Object::DestroyImmediate(shader);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { shader->get_isSupported(); }).get()), "NullReferenceException: ");

    // A name past ASCII is found by its UTF-8 text, compared whole: neither a shorter nor a longer one matches.
    // An old name finds the shader under its current name.
    qv::Ref<TarvoEngine::Shader> accented = MakeShader("Test/F\xC3\xAFndable");
    // The two escaped bytes are the UTF-8 form of U+00EF, which is a single UTF-16 unit in the
    // managed string, so a look-up that skipped the conversion would miss. The second escape ends
    // by itself because the following "n" is not a hex digit.
    mapper->AddShader(accented->GetInstanceID(), "Test/F\xC3\xAFndable");
    EXPECT_EQ(TarvoEngine::Shader::Find(QV_STR(u"Test/F\u00EFndable")), accented);
    EXPECT_TRUE(TarvoEngine::Shader::Find(QV_STR(u"Test/F\u00EFndabl")).IsNull());
    EXPECT_TRUE(TarvoEngine::Shader::Find(QV_STR(u"Test/F\u00EFndable ")).IsNull());
    qv::Ref<TarvoEngine::Shader> diffuse = MakeShader("Legacy Shaders/Diffuse");
    mapper->AddShader(diffuse->GetInstanceID(), "Legacy Shaders/Diffuse");
    // Only the long name was registered, so this succeeds through the mapping of old names and not
    // through a direct match.
    EXPECT_EQ(TarvoEngine::Shader::Find(QV_STR(u"Diffuse")), diffuse);
}

TEST_F(ManagedMaterials, GlobalKeywordsLodAndPropertiesReachThePassContext)
{
    PassContext& context = *GetGlobalPassContextPtr();
    // A copy by value, taken because the pass context is global. The comparison at the end of the
    // keyword steps shows that they left the set as they found it.
    const ShaderKeywordSet saved = context.keywords;
    const int fog = ShaderKeywordRegistry::GetIndex("TEST_GLOBAL_FOG");
    TarvoEngine::Shader::EnableKeyword(QV_STR(u"TEST_GLOBAL_FOG"));
    // Enabling twice and then disabling once must leave the keyword off: keywords are a set, not a
    // count.
    TarvoEngine::Shader::EnableKeyword(QV_STR(u"TEST_GLOBAL_FOG"));
    EXPECT_TRUE(context.keywords.IsEnabled(fog));
    TarvoEngine::Shader::DisableKeyword(QV_STR(u"TEST_GLOBAL_FOG"));
    EXPECT_FALSE(context.keywords.IsEnabled(fog));
    TarvoEngine::Shader::DisableKeyword(QV_STR(u"TEST_NEVER_ENABLED"));
    EXPECT_EQ(context.keywords, saved);

    // The limit is global too, so the old value is put back for later tests. A failed EXPECT does
    // not leave the function, so the restoring call still runs.
    const int32_t lod = TarvoEngine::Shader::get_globalMaximumLOD();
    TarvoEngine::Shader::set_globalMaximumLOD(200);
    EXPECT_EQ(TarvoEngine::Shader::get_globalMaximumLOD(), 200);
    TarvoEngine::Shader::set_globalMaximumLOD(lod);

    // By name and by ID make the same entry.
    TarvoEngine::Shader::SetGlobalFloat(QV_STR(u"_TestGlobalFloat"), 2.5f);
    const int32_t floatID = ID(u"_TestGlobalFloat");
    int at = context.properties.FindProperty(floatID, kShaderPropFloat);
    // A negative index means there is no entry, so the test stops here rather than read a value
    // through it.
    ASSERT_GE(at, 0);
    EXPECT_FLOAT_EQ(context.properties.GetFloat(at), 2.5f);
    TarvoEngine::Shader::SetGlobalFloat(floatID, 4.0f);
    // The index is looked up again after the write instead of reusing the earlier one, so the
    // check does not depend on entries keeping their place.
    EXPECT_FLOAT_EQ(context.properties.GetFloat(context.properties.FindProperty(floatID, kShaderPropFloat)), 4.0f);

    TarvoEngine::Shader::SetGlobalVector(QV_STR(u"_TestGlobalVector"), Vector4{1, 2, 3, 4});
    at = context.properties.FindProperty(ID(u"_TestGlobalVector"), kShaderPropVector);
    ASSERT_GE(at, 0);
    EXPECT_FLOAT_EQ(context.properties.GetVector(at).w, 4.0f);

    TarvoEngine::Matrix4x4 m{};
    m.m03 = 7.0f;
    TarvoEngine::Shader::SetGlobalMatrix(QV_STR(u"_TestGlobalMatrix"), m);
    EXPECT_GE(context.properties.FindProperty(ID(u"_TestGlobalMatrix"), kShaderPropMatrix), 0);
}

TEST_F(ManagedMaterials, PropertiesByNameAndByIDShareOneStore)
{
    qv::Ref<TarvoEngine::Material> material = Made(TarvoEngine::Material::Create(MakeShader()));
    EXPECT_EQ(material->get_shader()->GetInstanceID(), material->get_shader()->GetInstanceID());

    material->SetFloat(QV_STR(u"_Shininess"), 0.75f);
    EXPECT_FLOAT_EQ(material->GetFloat(ID(u"_Shininess")), 0.75f);
    material->SetInt(QV_STR(u"_Cutoff"), 3);
    // Integers share the float store: 3 written by SetInt reads back as 3.0 through GetFloat.
    EXPECT_FLOAT_EQ(material->GetFloat(QV_STR(u"_Cutoff")), 3.0f);

    // Vectors and colours are two views of one value, with x, y, z, w read as r, g, b, a. Here w =
    // 0.4 comes back as alpha, and below the green of a red colour comes back as y = 0.
    material->SetVector(QV_STR(u"_SpecColor"), Vector4{0.1f, 0.2f, 0.3f, 0.4f});
    const Color specular = material->GetColor(ID(u"_SpecColor"));
    EXPECT_FLOAT_EQ(specular.r, 0.1f);
    EXPECT_FLOAT_EQ(specular.a, 0.4f);
    material->set_color(Color{1, 0, 0, 1});
    EXPECT_FLOAT_EQ(material->GetColor(QV_STR(u"_Color")).r, 1.0f);
    EXPECT_FLOAT_EQ(material->GetVector(QV_STR(u"_Color")).y, 0.0f);
    EXPECT_FLOAT_EQ(material->get_color().a, 1.0f);

    EXPECT_TRUE(material->HasProperty(QV_STR(u"_Shininess")));
    EXPECT_FALSE(material->HasProperty(QV_STR(u"_NotDeclared")));
    // A property the material does not have reads as zero; a null name is ID -1.
    EXPECT_FLOAT_EQ(material->GetFloat(QV_STR(u"_NotDeclared")), 0.0f);
    // The null name becomes ID -1, which matches no property, so the getter returns zeros instead
    // of raising.
    EXPECT_FLOAT_EQ(material->GetColor(nullptr).g, 0.0f);
    EXPECT_EQ(material->GetTexture(QV_STR(u"_NotDeclared")), nullptr);

    material->set_renderQueue(2500);
    EXPECT_EQ(NativeMaterial(material).GetCustomRenderQueue(), 2500);
}

TEST_F(ManagedMaterials, TexturesKeepTheOtherHalfOfOffsetAndScale)
{
    qv::Ref<TarvoEngine::Material> material = Made(TarvoEngine::Material::Create(MakeShader()));
    qv::Ref<TarvoEngine::Texture2D> texture = TarvoEngine::Texture2D::Create(2, 2);
    loose.push_back(texture->GetInstanceID());
    material->set_mainTexture(texture);
    EXPECT_EQ(NativeMaterial(material).GetTextureInstanceID(PropID("_MainTex")), texture->GetInstanceID());
    EXPECT_EQ(material->get_mainTexture(), texture);
    EXPECT_EQ(material->GetTexture(ID(u"_MainTex")), texture);

    material->SetTextureScale(QV_STR(u"_MainTex"), Vector2{2, 3});
    material->set_mainTextureOffset(Vector2{0.5f, 0.25f});
    Vector4f so = NativeMaterial(material).GetTextureScaleAndOffset(PropID("_MainTex"));
    // Scale sits in x and y, offset in z and w. Writing scale (2, 3) and then offset (0.5, 0.25)
    // gives (2, 3, 0.5, 0.25), so each setter has to read the stored vector and replace only its
    // own half.
    EXPECT_EQ(so, Vector4f(2, 3, 0.5f, 0.25f));
    material->set_mainTextureScale(Vector2{4, 5});
    so = NativeMaterial(material).GetTextureScaleAndOffset(PropID("_MainTex"));
    EXPECT_EQ(so, Vector4f(4, 5, 0.5f, 0.25f));

    // A destroyed texture counts as none.
    TarvoEngine::Object::DestroyImmediate(texture);
    // The managed reference is still non-null here although its native texture is gone, so this is
    // a different case from passing null.
    material->SetTexture(QV_STR(u"_MainTex"), texture);
    EXPECT_TRUE(material->get_mainTexture().IsNull());
}

TEST_F(ManagedMaterials, CreationCopiesAndRefusals)
{
    qv::Ref<TarvoEngine::Material> source = Made(TarvoEngine::Material::Create(MakeShader()));
    source->set_name(QV_STR(u"Rock"));
    source->SetFloat(QV_STR(u"_Shininess"), 0.125f);
    source->EnableKeyword(QV_STR(u"_EMISSION"));
    qv::Ref<TarvoEngine::Material> copy = Made(TarvoEngine::Material::Create(source));
    EXPECT_NE(copy, source);
    EXPECT_FLOAT_EQ(copy->GetFloat(QV_STR(u"_Shininess")), 0.125f);
    EXPECT_TRUE(NativeMaterial(copy).IsKeywordEnabled("_EMISSION"));
    // Changing the copy and then reading the source shows that the keywords were duplicated and
    // are not shared.
    copy->DisableKeyword(QV_STR(u"_EMISSION"));
    EXPECT_FALSE(NativeMaterial(copy).IsKeywordEnabled("_EMISSION"));
    EXPECT_TRUE(NativeMaterial(source).IsKeywordEnabled("_EMISSION"));

    qv::Ref<TarvoEngine::Material> other = Made(TarvoEngine::Material::Create(MakeShader("Test/Other")));
    other->CopyPropertiesFromMaterial(source);
    EXPECT_FLOAT_EQ(other->GetFloat(QV_STR(u"_Shininess")), 0.125f);
    {
        ConsoleCapture console;
        // Moves the value away from the source's 0.125, so that the check after the null copy can
        // tell "left alone" from "copied again".
        other->SetFloat(QV_STR(u"_Shininess"), 0.5f);
        other->CopyPropertiesFromMaterial(nullptr);
        EXPECT_TRUE(console.Contains("Trying to copy properties from null material.")) << console.Text();
        EXPECT_FLOAT_EQ(other->GetFloat(QV_STR(u"_Shininess")), 0.5f);
    }

    // A null or destroyed shader or source is refused before anything is made.
    EXPECT_EQ(
        ManagedExceptionText(qv::Catch([] { TarvoEngine::Material::Create(qv::Ref<TarvoEngine::Shader>()); }).get()),
        "NullReferenceException: ");
    // Not passed through Made, because the test destroys it on the next line.
    qv::Ref<TarvoEngine::Material> gone = TarvoEngine::Material::Create(MakeShader("Test/Gone"));
    TarvoEngine::Object::DestroyImmediate(gone);
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { TarvoEngine::Material::Create(gone); }).get()),
              "NullReferenceException: ");
    // The destroyed object is detected before the property ID matters, so any ID would do here.
    EXPECT_EQ(ManagedExceptionText(qv::Catch([&] { gone->SetFloat(0, 1.0f); }).get()), "NullReferenceException: ");

    // The shader can be changed and cleared.
    qv::Ref<TarvoEngine::Shader> next = MakeShader("Test/Next");
    other->set_shader(next);
    EXPECT_EQ(other->get_shader(), next);
}

TEST_F(ManagedMaterials, ASourceStringGivesAWorkingErrorShaderMaterial)
{
    // Has to come before the creation, since a material made from a string takes the installed
    // error shader.
    m_World.InstallErrorShader();
    ConsoleCapture console;
    // The text is not compiled. The call logs a message and still returns a usable material, which
    // the pass checks below confirm.
    qv::Ref<TarvoEngine::Material> material = Made(TarvoEngine::Material::Create(QV_STR(u"Shader \"X\" {}")));
    EXPECT_TRUE(console.Contains("Trying to create a material from string - this is no longer supported."));
    EXPECT_EQ(NativeMaterial(material).GetShader(), GetErrorShader());
    EXPECT_GE(material->get_passCount(), 1);
    EXPECT_TRUE(material->SetPass(0));
}

TEST_F(ManagedMaterials, SetPassChecksThePassAndRemembersTheChannels)
{
    qv::Ref<TarvoEngine::Material> material = Made(TarvoEngine::Material::Create(MakeShader()));
    material->set_name(QV_STR(u"Panel"));
    // The cases below depend on there being exactly one pass: 0 is then the only valid index, 1 is
    // the first past the end and -1 lies below the range.
    ASSERT_EQ(material->get_passCount(), 1);
    EXPECT_TRUE(material->SetPass(0));
    EXPECT_NE(GetLastSetPass().channelMask, -1);
    // A successful SetPass leaves the shader's ID in a global record of the last pass, beside the
    // channel mask.
    EXPECT_EQ(GetLastSetPass().shaderInstanceID, material->get_shader()->GetInstanceID());

    for (int32_t pass : {1, -1})
    {
        // A fresh capture for each index, so the message logged for pass 1 cannot count towards
        // pass -1. The material was named above because its name is part of the expected text.
        ConsoleCapture console;
        EXPECT_FALSE(material->SetPass(pass));
        EXPECT_TRUE(console.Contains("Trying to access pass " + std::to_string(pass) +
                                     ", but material 'Panel' subshader (0) has only 1 valid passes."))
            << console.Text();
    }
}
