// Materials: copy-on-write shared data, setters and getters, keywords, tags, renderer instances,
// CRC and set-pass.
#include "MaterialTestSupport.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Tests/Common/ChildCheck.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace
{
TEST_F(MaterialTest, CreatedMaterialBuildsItsSheetFromTheShaderDefaults)
{
    Shader* shader = MakeShader();
    Material* material = NewMaterial(shader);
    EXPECT_STREQ("Test/Material", material->GetName());
    EXPECT_EQ(shader, material->GetShader());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_FLOAT_EQ(0.5f, material->GetFloat(PropID("_Shininess")));
    EXPECT_TRUE(material->HasProperty(PropID("_MainTex")));
    const SharedMaterialData* data = material->GetSharedData();
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(data->IsBuilt());
    // The shared data carries the id of the material that owns it, which copies and instances must
    // replace with their own.
    EXPECT_EQ(material->GetInstanceID(), data->materialInstanceID);
    // The saved maps hold every declared property; companions are never saved.
    EXPECT_EQ(2u, material->GetSavedProperties().m_Colors.size());
    // _Shininess and _Cutoff: a range property is saved among the floats.
    EXPECT_EQ(2u, material->GetSavedProperties().m_Floats.size());
    EXPECT_EQ(1u, material->GetSavedProperties().m_TexEnvs.size());
    for (const auto& entry : material->GetSavedProperties().m_Colors)
        EXPECT_EQ(nullptr, strstr(entry.first.GetName(), "_ST"));
}

// A new material is built once, from its defaults: loading it again (which parses the keywords
// and builds the properties anew) finds nothing to change, with a shader, the error shader or none.
TEST_F(MaterialTest, ACreatedMaterialIsWhatLoadingWouldBuild)
{
    // Holds plain values instead of a pointer to the shared data, so the state before loading can
    // still be compared after loading has changed or replaced that data.
    struct Built
    {
        bool built, dirty, instancing;
        int32_t stateKey, parametersHash, queue, propertyCount;
        size_t valueBytes;
        float shininess;
        bool operator==(const Built&) const = default;
    };
    const auto snapshot = [](Material& m)
    {
        const SharedMaterialData& d = *m.GetSharedData();
        return Built{d.IsBuilt(),
                     d.IsStateDirty(),
                     (d.flags & SharedMaterialData::kInstancing) != 0,
                     d.stateKey,
                     d.parametersHash,
                     d.customRenderQueue,
                     d.properties.GetTotalCount(),
                     d.properties.GetValueBytesSize(),
                     m.GetFloat(PropID("_Shininess"))};
    };
    // The round without the error shader comes first, because once installed it stays for the rest
    // of the test.
    for (const bool errorShader : {false, true})
    {
        if (errorShader)
            InstallErrorShader();
        for (Shader* shader : {MakeShader(), static_cast<Shader*>(nullptr)})
        {
            SCOPED_TRACE(testing::Message() << "error shader " << errorShader << ", shader " << (shader != nullptr));
            Material* material = NewMaterial(shader);
            ASSERT_NE(nullptr, material->GetSharedData());
            const Built created = snapshot(*material);
            // Of the four cases only one stays unbuilt: no shader given and no error shader to
            // stand in. GetShader returns null just then.
            EXPECT_EQ(created.built, material->GetShader() != nullptr);
            EXPECT_FALSE(created.dirty);
            EXPECT_EQ(-1, created.queue);
            EXPECT_TRUE(material->GetSharedData()->keywords.IsEmpty());
            material->OnAfterLoad(4);
            EXPECT_TRUE(created == snapshot(*material));
        }
    }
}

// A tool-written shader declares the floats it is given, so that a material built for use holds them
// (a saved value reaches only a declared property).
TEST_F(MaterialTest, AToolShadersDeclaredFloatsAreInTheBuiltSheet)
{
    // The value alone cannot tell the two rounds apart, since a missing float also reads as 0.
    // HasProperty is the check that separates them.
    for (bool declared : {false, true})
    {
        GlslShaderForTools desc{.name = "Test/Glow", .es3Text = kGood, .es2Text = kGood};
        if (declared)
            desc.floats = {"_Glow"};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteGlslShaderForTools(desc, bytes));
        Material* material = NewMaterial(LoadBytes(bytes));
        EXPECT_EQ(declared, material->HasProperty(PropID("_Glow"))) << declared;
        EXPECT_TRUE(material->HasProperty(PropID("_Color")));
        EXPECT_FLOAT_EQ(0.0f, material->GetFloat(PropID("_Glow")));
    }
}

// A tool shader whose stencil state and colour mask follow properties: every face's comparison and
// pass operation, the reference, both masks and the first target's colour mask read them, and the
// material holds them.
TEST_F(MaterialTest, AToolShadersStencilStateFollowsItsProperties)
{
    const StencilPropertiesForTools names{"_Ref", "_Comp", "_Op", "_Read", "_Write", "_Colours"};
    GlslShaderForTools desc{.name = "Test/Stencil", .es3Text = kGood, .es2Text = kGood};
    // The description holds only a pointer, so the names must live until the shader has been
    // written.
    desc.stencilProperties = &names;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteGlslShaderForTools(desc, bytes));
    Shader* shader = LoadBytes(bytes);
    // A state value that follows a property carries that property's id beside it. Comparing ids
    // here shows the link survived writing and loading, before any material supplies a value.
    const Pallastre::PassState& state = shader->GetRuntime()->subShaders.at(0)->passes[0]->state;
    EXPECT_EQ(PropID("_Ref"), state.stencilRef.property);
    EXPECT_EQ(PropID("_Read"), state.stencilReadMask.property);
    EXPECT_EQ(PropID("_Write"), state.stencilWriteMask.property);
    // The same two names must appear in all three sets of operations; a face left out would ignore
    // the material's setting.
    for (int face = 0; face < 3; ++face)
    {
        EXPECT_EQ(PropID("_Op"), state.stencilOps[face][Pallastre::kStencilOpPass].property) << face;
        EXPECT_EQ(PropID("_Comp"), state.stencilOps[face][Pallastre::kStencilOpCompare].property) << face;
    }
    EXPECT_EQ(PropID("_Colours"), state.blend[0][Pallastre::kBlendColorMask].property);
    Material* material = NewMaterial(shader);
    // Unset, they leave stencil and colour as a shader without them would.
    const std::pair<const char*, float> neutral[] = {{"_Ref", 0.0f},    {"_Comp", 8.0f},    {"_Op", 0.0f},
                                                     {"_Read", 255.0f}, {"_Write", 255.0f}, {"_Colours", 15.0f}};
    // The masks are the least obvious of these: 255 keeps all eight bits of the stencil value and
    // 15 has four bits set, so an untouched material masks nothing off.
    for (const auto& [name, value] : neutral)
    {
        EXPECT_TRUE(material->HasProperty(PropID(name))) << name;
        EXPECT_FLOAT_EQ(value, material->GetFloat(PropID(name))) << name;
    }
}

// Saved values reach only built properties of their own type; completing adds what is missing once.
TEST(TarvoPropertySheet, ApplyCompleteAndMerge)
{
    // Filled by hand with one vector, one float and one texture, so that the sheet's types are
    // known without any shader.
    ShaderPropertySheet built(kMemShader);
    built.SetVector(PropID("_Color"), Vector4f(1, 1, 1, 1), 0);
    built.SetFloat(PropID("_Gloss"), 0, 0.5f);
    const TexturePropertyDefault white{"white", 2};
    built.AddTextureProperty(PropID("_BumpMap"), &white);
    TarvoPropertySheet saved;
    // The types are crossed on purpose. A float saved as _Color and a colour saved as _Gloss have
    // matching names but the wrong type, so applying must skip both. Only the float for _Gloss
    // fits, and it moves the built value from 0.5 to 0.25.
    saved.m_Floats[FastPropertyName("_Color")] = 5.0f;
    saved.m_Colors[FastPropertyName("_Gloss")] = ColorRGBAf(9, 9, 9, 9);
    saved.m_Floats[FastPropertyName("_Gloss")] = 0.25f;
    saved.ApplyTo(built);
    Vector4f color;
    ASSERT_TRUE(built.LookupVector(PropID("_Color"), color));
    EXPECT_EQ(Vector4f(1, 1, 1, 1), color);
    EXPECT_FLOAT_EQ(0.25f, built.GetFloat(built.FindProperty(PropID("_Gloss"), kShaderPropFloat)));

    TarvoPropertySheet completed;
    // Returns whether anything was added: true for the empty sheet, and false on the second call,
    // when each entry is already there.
    EXPECT_TRUE(completed.CompleteFrom(built));
    EXPECT_EQ(1u, completed.m_Colors.size()); // no "_BumpMap_ST" and the like
    EXPECT_EQ(1u, completed.m_TexEnvs.size());
    EXPECT_FALSE(completed.CompleteFrom(built));

    completed.m_Floats[FastPropertyName("_Gloss")] = 0.75f;
    // Fills gaps without overwriting: _Gloss stays 0.75 although the other sheet has 0.25. The
    // maps are separate by type, so the float _Color is added even though a colour of that name
    // already exists.
    completed.AddMissingFrom(saved);
    EXPECT_FLOAT_EQ(0.75f, completed.m_Floats.at(FastPropertyName("_Gloss")));
    EXPECT_EQ(1u, completed.m_Floats.count(FastPropertyName("_Color")));
}

TEST_F(MaterialTest, RenderCommandKeepsTheValuesItTook)
{
    Material* material = NewMaterial(MakeShader());
    // Takes a reference for the caller, who has to release it. While it is held the data counts as
    // shared, so the next setter must write to a new copy and leave this one at 0.5.
    SharedMaterialData* held = material->AcquireSharedDataForRender();
    material->SetFloat(PropID("_Shininess"), 0.9f);
    EXPECT_NE(held, material->GetSharedData());
    const int position = held->properties.FindProperty(PropID("_Shininess"), kShaderPropFloat);
    // The position indexes the sheet directly and is negative for a missing property, so it is
    // checked before use.
    ASSERT_GE(position, 0);
    EXPECT_FLOAT_EQ(0.5f, held->properties.GetFloat(position));
    EXPECT_FLOAT_EQ(0.9f, material->GetFloat(PropID("_Shininess")));
    // The material has already moved to its own copy, so nothing may be read through held after
    // this.
    held->Release(kMemMaterial);
    // Nobody else holds the data: changes stay in place.
    SharedMaterialData* own = material->GetSharedData();
    material->SetFloat(PropID("_Shininess"), 0.1f);
    EXPECT_EQ(own, material->GetSharedData());
}

TEST_F(MaterialTest, SettersUpdateSavedEntriesOnlyWhenPresent)
{
    Material* material = NewMaterial(MakeShader());
    // A declared colour goes to both the saved map and the built sheet, while the undeclared one
    // below goes only to the sheet. This difference decides what survives a rebuild.
    material->SetColor(PropID("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    material->SetColor(PropID("_Undeclared"), ColorRGBAf(1, 0, 0, 1));
    const TarvoPropertySheet& saved = material->GetSavedProperties();
    EXPECT_FLOAT_EQ(0.5f, saved.m_Colors.at(FastPropertyName("_Color")).g);
    EXPECT_EQ(0u, saved.m_Colors.count(FastPropertyName("_Undeclared")));
    EXPECT_FLOAT_EQ(1.0f, material->GetColor(PropID("_Undeclared")).r);
    EXPECT_FLOAT_EQ(0.75f, material->GetColor(PropID("_Color")).b);
    // The sheet-only value is gone once the sheet is rebuilt.
    material->ClearBuiltProperties();
    // Reading after the clear gives values rebuilt from defaults and saved entries. _Color comes
    // back with its 0.75, while the undeclared colour has no source and reads as zero.
    EXPECT_FLOAT_EQ(0.0f, material->GetColor(PropID("_Undeclared")).r);
    EXPECT_FLOAT_EQ(0.75f, material->GetColor(PropID("_Color")).b);

    // Component 3 is alpha. The others must keep their values, so the setter has to read the
    // current colour, change one part and store it again.
    material->SetColorComponent(PropID("_Color"), 3, 0.5f);
    EXPECT_FLOAT_EQ(0.5f, material->GetColor(PropID("_Color")).a);
    EXPECT_FLOAT_EQ(0.0f, material->GetFloat(PropID("_Missing")));
}

TEST_F(MaterialTest, TextureScaleAndOffset)
{
    Material* material = NewMaterial(MakeShader());
    // An unknown texture reads as scale 1 and offset 0, which leaves texture coordinates
    // unchanged; zeros would collapse them to a point.
    const Vector4f unknown = material->GetTextureScaleAndOffset(PropID("_NoSuchTex"));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), unknown);
    material->SetTextureScaleAndOffset(PropID("_MainTex"), Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.25f), material->GetTextureScaleAndOffset(PropID("_MainTex")));
    // Components run scale x, scale y, offset x, offset y, so index 3 turns (2, 3, 0.5, 0.25) into
    // (2, 3, 0.5, 0.75).
    material->SetTextureScaleOffsetComponent(PropID("_MainTex"), 3, 0.75f);
    EXPECT_EQ(Vector4f(2, 3, 0.5f, 0.75f), material->GetTextureScaleAndOffset(PropID("_MainTex")));
    // The saved slot must follow the single-component setter too, or the change would be lost at
    // the next rebuild.
    const TarvoTexEnv& slot = material->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex"));
    EXPECT_FLOAT_EQ(0.75f, slot.m_Offset.y);
    // The texture is given by id with no object behind it, and the id must still be kept and
    // returned.
    material->SetTexture(PropID("_MainTex"), 4242, nullptr);
    EXPECT_EQ(4242, material->GetTextureInstanceID(PropID("_MainTex")));
}

TEST_F(MaterialTest, KeywordsKeepASortedStringAndOnlyChangesDirtyTheState)
{
    Material* material = NewMaterial(MakeShader());
    material->EnableKeyword("FOG_LINEAR");
    material->EnableKeyword("_EMISSION");
    // The order is by character code: F is 70 and the underscore 95, so FOG_LINEAR comes first.
    EXPECT_EQ("FOG_LINEAR _EMISSION", std::string(material->GetKeywordString().c_str()));
    EXPECT_TRUE(material->IsKeywordEnabled("_EMISSION"));
    // Acquiring for render brings the state up to date, which clears the dirty mark. Only that
    // effect is wanted, so the reference is released at once.
    material->AcquireSharedDataForRender()->Release(kMemMaterial);
    ASSERT_FALSE(material->GetSharedData()->IsStateDirty());
    // Enabling a keyword that is already on must be a no-op; marking the state dirty here would
    // force needless work for each repeated call.
    material->EnableKeyword("FOG_LINEAR");
    EXPECT_FALSE(material->GetSharedData()->IsStateDirty());
    EXPECT_EQ("FOG_LINEAR _EMISSION", std::string(material->GetKeywordString().c_str()));
    material->DisableKeyword("FOG_LINEAR");
    EXPECT_TRUE(material->GetSharedData()->IsStateDirty());
    EXPECT_EQ("_EMISSION", std::string(material->GetKeywordString().c_str()));

    // Two spaces between names set the same bits as one.
    Material* other = NewMaterial(MakeShader("Test/Other"));
    other->SetKeywordString("FOG_LINEAR  _EMISSION");
    // Compares the keyword bits and not the text, so an empty name between the two spaces must not
    // have registered or set anything.
    EXPECT_EQ(Keywords({"FOG_LINEAR", "_EMISSION"}), other->GetSharedData()->keywords);
}

// Past the registry's 256 names a keyword has no bit: nothing outside 0..255 is touched.
TEST_F(MaterialTest, KeywordsPastTheRegistryAreIgnored)
{
    Material* material = NewMaterial(MakeShader());
    // Runs in a child process, because filling the registry would leave no room for the keywords
    // of later tests. Of 300 names the last ones find it full: number 299 never reads as enabled,
    // disabling it does nothing, and a string naming 298 and 0 enables only 0. The child ends with
    // _exit, which skips the parent's cleanup code.
    EXPECT_EXIT(
        {
            ConsoleCapture quiet;
            for (int i = 0; i < 300; ++i)
                material->EnableKeyword(("KW_MATERIAL_" + std::to_string(i)).c_str());
            CHILD_CHECK(ShaderKeywordRegistry::GetCount() == kMaxShaderKeywords);
            CHILD_CHECK(material->IsKeywordEnabled("KW_MATERIAL_0"));
            CHILD_CHECK(!material->IsKeywordEnabled("KW_MATERIAL_299"));
            material->DisableKeyword("KW_MATERIAL_299");
            material->SetKeywordString("KW_MATERIAL_298 KW_MATERIAL_0");
            CHILD_CHECK(material->IsKeywordEnabled("KW_MATERIAL_0"));
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MaterialTest, TagsAndShaderChanges)
{
    Material* material = NewMaterial(MakeShader());
    const int32_t opaque = ShaderTagRegistry::GetID("Opaque");
    const int32_t custom = ShaderTagRegistry::GetID("MyTag");
    material->SetTag(kShaderTagRenderType, opaque);
    material->SetTag(custom, opaque);
    EXPECT_EQ(opaque, material->GetTag(kShaderTagRenderType));
    // Setting a tag to 0 amounts to removing it, since 0 is also what an unset tag returns.
    material->SetTag(custom, 0);
    EXPECT_EQ(0, material->GetTag(custom));
    material->SetRenderQueue(3000);
    EXPECT_EQ(3000, material->GetSharedData()->customRenderQueue);

    // Changing the shader drops the tags and the custom queue set earlier, back to 0 and -1. Code
    // that wants both must set the shader first and the queue afterwards.
    material->SetShader(MakeShader("Test/Second"));
    EXPECT_EQ(0, material->GetTag(kShaderTagRenderType));
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    // The queue is kept in the material and in its shared data, and both must be reset, or
    // rendering would go on with 3000.
    EXPECT_EQ(-1, material->GetSharedData()->customRenderQueue);
}

TEST_F(MaterialTest, RendererInstanceIsNamedAndReused)
{
    Material* rock = NewMaterial(MakeShader());
    rock->SetName("Rock");
    rock->SetFloat(PropID("_Shininess"), 0.8f);
    rock->EnableKeyword("FOG_LINEAR");
    ConsoleCapture console;
    Material* instance = nullptr;
    {
        // The message checked below is expected outside play mode, so play mode is held off just
        // for this call and then put back.
        const ScopedGlobal<bool> notPlaying(&SetGamePlaying, false, IsGamePlaying());
        instance = Track(Material::GetInstanceForRenderer(rock, 777, false));
    }
    ASSERT_NE(nullptr, instance);
    EXPECT_STREQ("Rock (Instance)", instance->GetName());
    EXPECT_EQ(777, instance->GetOwnerRendererID());
    // Data copied from the source would still carry the source's id, so the instance has to put in
    // its own.
    EXPECT_EQ(instance->GetInstanceID(), instance->GetSharedData()->materialInstanceID);
    EXPECT_FLOAT_EQ(0.8f, instance->GetFloat(PropID("_Shininess")));
    EXPECT_TRUE(instance->IsKeywordEnabled("FOG_LINEAR"));
    EXPECT_NE(std::string::npos, console.Text().find("Instantiating material due to calling renderer.material"));
    // A material already owned by renderer 777 is returned as it is. Without this, each access
    // would add another copy and another "(Instance)" to the name.
    EXPECT_EQ(instance, Material::GetInstanceForRenderer(instance, 777, true));
    // The copy does not share the source's data.
    instance->SetFloat(PropID("_Shininess"), 0.1f);
    EXPECT_FLOAT_EQ(0.8f, rock->GetFloat(PropID("_Shininess")));
}

TEST_F(MaterialTest, CopiesTakeSettingsAndSavedValues)
{
    Material* source = NewMaterial(MakeShader());
    source->SetFloat(PropID("_Cutoff"), 0.75f);
    source->EnableKeyword("_EMISSION");
    source->SetTag(kShaderTagRenderType, ShaderTagRegistry::GetID("Cutout"));
    Material* copy = Track(Material::CreateMaterialCopy(*source, 0));
    // The copy takes the source's values, not its shader's defaults.
    EXPECT_FLOAT_EQ(0.75f, copy->GetFloat(PropID("_Cutoff")));
    // Never set on the source, so the copy holds the source's current value, which is still the
    // default.
    EXPECT_FLOAT_EQ(0.5f, copy->GetFloat(PropID("_Shininess")));
    EXPECT_TRUE(copy->IsKeywordEnabled("_EMISSION"));
    EXPECT_EQ(ShaderTagRegistry::GetID("Cutout"), copy->GetTag(kShaderTagRenderType));

    // This target has a shader of its own that declares the same properties, so the copied _Cutoff
    // has a place to go.
    Material* target = NewMaterial(MakeShader("Test/Target"));
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_FLOAT_EQ(0.75f, target->GetFloat(PropID("_Cutoff")));
}

TEST_F(MaterialTest, CRCFollowsSavedValuesOnly)
{
    Material* material = NewMaterial(MakeShader());
    const uint32_t start = material->ComputeCRC();
    // Undeclared, so the value stays in the built sheet and out of the saved maps that the
    // checksum reads.
    material->SetVector(PropID("_Undeclared"), Vector4f(1, 2, 3, 4));
    EXPECT_EQ(start, material->ComputeCRC());
    // The scale of 1 is the neutral one, so the offset of 0.5 alone has to change the checksum.
    material->SetTextureScaleAndOffset(PropID("_MainTex"), Vector2f(1, 1), Vector2f(0.5f, 0));
    EXPECT_NE(start, material->ComputeCRC());
    // A new starting point, so the keyword's effect is measured apart from the offset's. Keywords
    // count towards the checksum as well as saved values.
    const uint32_t moved = material->ComputeCRC();
    material->EnableKeyword("FOG_LINEAR");
    EXPECT_NE(moved, material->ComputeCRC());
}

TEST_F(MaterialTest, SetPassReachesTheDeviceWithStates)
{
    Material* material = NewMaterial(MakeShader());
    // Making the shader and material may already have reached the device. Clearing here makes the
    // counts below belong to the one SetPass call.
    m_Recording.ClearCalls();
    int32_t mask = 0;
    ASSERT_TRUE(material->SetPass(0, *GetGlobalPassContextPtr(), 0, &mask));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_CountSetPassCall));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetShadersMainThread));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetBlendState));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetDepthState));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetRasterState));
    EXPECT_EQ(1u, m_Recording.CountCalls(kGfxOp_SetStencilState));
    EXPECT_NE(0, mask);
    // The context's keywords are back as they were.
    material->EnableKeyword("FOG_LINEAR");
    // A copy, not a reference: the check after SetPass would otherwise compare the set with
    // itself. The enabled keyword gives SetPass something to merge in and take out again.
    ShaderKeywordSet before = GetGlobalPassContextPtr()->keywords;
    ASSERT_TRUE(material->SetPass(0, *GetGlobalPassContextPtr(), 0));
    EXPECT_EQ(before, GetGlobalPassContextPtr()->keywords);
    ConsoleCapture console;
    // The shader has one pass, so pass 3 must be refused with false and not replaced by another;
    // the out-of-range last argument below is treated alike.
    EXPECT_FALSE(material->SetPass(3, *GetGlobalPassContextPtr(), 0));
    EXPECT_FALSE(material->SetPass(0, *GetGlobalPassContextPtr(), 2));
}

// Set-pass remembers the shader object between calls: a new shader, a destroyed one and a
// destroyed one whose memory is reused must each be seen at the next call.
TEST_F(MaterialTest, SetPassFollowsTheMaterialsShader)
{
    InstallErrorShader();
    PassContext& context = *GetGlobalPassContextPtr();
    Shader* first = MakeShader();
    Material* material = NewMaterial(first);
    ASSERT_TRUE(material->SetPass(0, context, 0));
    EXPECT_EQ(first->GetInstanceID(), GetLastSetPass().shaderInstanceID);
    // The same call again, so that the remembered shader is used, where the first call had to find
    // it.
    ASSERT_TRUE(material->SetPass(0, context, 0));
    EXPECT_EQ(first->GetInstanceID(), GetLastSetPass().shaderInstanceID);

    Shader* second = MakeShader("Test/Second");
    material->SetShader(second);
    ASSERT_TRUE(material->SetPass(0, context, 0));
    EXPECT_EQ(second->GetInstanceID(), GetLastSetPass().shaderInstanceID);

    // Taken off the fixture's list first, since the shader is destroyed here and the list must not
    // keep a dead pointer.
    m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), second));
    DestroySingleObject(second);
    // If this shader lands at the old address, a comparison by pointer alone would take it for the
    // destroyed one. The material was never given this shader, so the error shader's id is
    // expected next.
    Shader* third = MakeShader("Test/Third"); // may take the freed memory
    (void)third;
    material->SetPass(0, context, 0);
    EXPECT_EQ(GetErrorShader()->GetInstanceID(), GetLastSetPass().shaderInstanceID);

    // The first shader is still alive, so the material must leave the error shader as soon as it
    // is assigned again.
    material->SetShader(first);
    ASSERT_TRUE(material->SetPass(0, context, 0));
    EXPECT_EQ(first->GetInstanceID(), GetLastSetPass().shaderInstanceID);
}

// Without a shader or an error shader: no passes, a failed set-pass logged once.
TEST_F(MaterialTest, MaterialWithoutShaderHasNoPasses)
{
    ConsoleCapture console;
    Material* material = NewMaterial(nullptr);
    EXPECT_EQ(nullptr, material->GetShader());
    EXPECT_EQ(0, material->GetPassCount());
    // Called twice on purpose: both calls fail, but the message may appear only once.
    EXPECT_FALSE(material->SetPass(0, *GetGlobalPassContextPtr(), 0));
    EXPECT_FALSE(material->SetPass(0, *GetGlobalPassContextPtr(), 0));
    const std::string text = console.Text();
    const std::string line = "A material without a usable shader cannot set a pass";
    EXPECT_NE(std::string::npos, text.find(line));
    // The first and last occurrence are at the same position exactly when the text holds the line
    // once.
    EXPECT_EQ(text.find(line), text.rfind(line));
    EXPECT_FLOAT_EQ(0.0f, material->GetFloat(PropID("_Shininess")));
}

// A table without the error shader: materials made without a shader all ask for it, and the miss
// is reported once per filling of the table; the table itself reports every request it fails.
TEST_F(MaterialTest, AMissingErrorShaderIsReportedOncePerTableFilling)
{
    const char* const missing = "The resource Internal-ErrorShader.shader could not be loaded from the resource file!";
    for (int filling = 0; filling < 2; ++filling)
    {
        // Fills the table with no entries, which starts a new filling and allows the miss to be
        // reported again. The capture opens afterwards, so each round counts from zero.
        GetBuiltinResourceManager().InitializeResources(kBuiltinResourceFilePath, nullptr, 0);
        ConsoleCapture console;
        // Each turn asks for the error shader through a new material and directly, yet the whole
        // loop adds one message.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(nullptr, NewMaterial(nullptr)->GetShader());
            EXPECT_EQ(nullptr, GetErrorShader());
        }
        EXPECT_EQ(1u, console.Count(missing)) << "filling " << filling << ":\n" << console.Text();
        // Asking the table itself bypasses the once-only report, so the count goes from 1 to 2.
        EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource<Shader>("Internal-ErrorShader.shader"));
        EXPECT_EQ(2u, console.Count(missing)) << "filling " << filling;
    }
}

TEST_F(MaterialTest, MaterialFallsBackToTheErrorShader)
{
    InstallErrorShader();
    Material* material = NewMaterial(nullptr);
    // The fallback shows in GetShader itself, so a caller cannot tell from a null result that no
    // shader was given.
    EXPECT_EQ(GetErrorShader(), material->GetShader());
    EXPECT_GE(material->GetPassCount(), 1);
    EXPECT_TRUE(material->SetPass(0, *GetGlobalPassContextPtr(), 0));
}

TEST_F(MaterialTest, TheDefaultMaterialIsMadeWhenTheEngineIsUp)
{
    InstallErrorShader();
    // A default material left from earlier would keep the callback from making a new one, and the
    // count would not grow.
    ForgetBuiltinMaterials();
    std::vector<Object*> before;
    FindObjectsOfType(TypeOf<Material>(), before, false);
    GetGlobalCallbacks().playerInitEngineGraphicsFinished.Invoke();
    std::vector<Object*> after;
    FindObjectsOfType(TypeOf<Material>(), after, false);
    ASSERT_EQ(after.size(), before.size() + 1) << "the engine-up callback made one material";
    // Asked only after the second list was taken. Had it been asked earlier, a material made on
    // demand could hide a callback that did nothing.
    Material* made = GetDefaultMaterial();
    EXPECT_EQ(std::find(before.begin(), before.end(), made), before.end());
    EXPECT_NE(std::find(after.begin(), after.end(), made), after.end()) << "and it is the default one";
    EXPECT_EQ(made->GetHideFlags(), 61u);
    EXPECT_EQ(made->GetShader(), GetErrorShader());
    // Forgotten before it is destroyed, so no built-in pointer is left to a dead material. It was
    // not tracked, so the test destroys it itself.
    ForgetBuiltinMaterials();
    DestroySingleObject(made);
}

TEST_F(MaterialTest, DestroyedShaderLeavesMaterialsToRebuild)
{
    Shader* shader = MakeShader();
    Material* material = NewMaterial(shader);
    ASSERT_TRUE(material->GetSharedData()->IsBuilt());
    m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), shader));
    DestroySingleObject(shader);
    // Nothing was called on the material in between: destroying the shader has to reach the shared
    // data by itself and clear both the built mark and the shader pointer.
    EXPECT_FALSE(material->GetSharedData()->IsBuilt());
    EXPECT_EQ(nullptr, material->GetSharedData()->shader);
    // No error shader is installed in this test, so nothing takes over and the pass count drops to
    // 0.
    EXPECT_EQ(0, material->GetPassCount());
}

// A new material knows its shader without looking it up; once the shader is gone (another may take
// its memory), the material resolves it again: its passes and rebuilt defaults use the error shader,
// or none when there is no error shader.
TEST_F(MaterialTest, ANewMaterialsKnownShaderGivesWayWhenTheShaderGoes)
{
    // The round without the error shader empties the table; the second installs one, so the order
    // of the rounds does not matter to either.
    for (const bool withErrorShader : {false, true})
    {
        SCOPED_TRACE(withErrorShader ? "with the error shader" : "without an error shader");
        ConsoleCapture console; // the missing error shader is reported
        if (withErrorShader)
            InstallErrorShader();
        else
            GetBuiltinResourceManager().InitializeResources(kBuiltinResourceFilePath, nullptr, 0);
        Shader* shader = MakeShader();
        Material* material = NewMaterial(shader);
        ASSERT_EQ(shader, material->GetShader());
        m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), shader));
        DestroySingleObject(shader);
        // Made at once to invite reuse of the memory. If the material trusted the pointer it was
        // created with, it would now return this unrelated shader.
        Shader* next = MakeShader("Test/Next"); // may take the freed memory
        (void)next;
        // Null in the first round, so the same two comparisons cover both outcomes.
        Shader* const fallback = GetErrorShader();
        ASSERT_EQ(withErrorShader, fallback != nullptr);
        EXPECT_EQ(fallback, material->GetShader());
        // Rebuilding the defaults has to look the shader up again as well; the shared data must
        // end with the fallback and not the shader known at creation.
        material->ResetDefaults();
        EXPECT_EQ(fallback, material->GetSharedData()->shader);
    }
}

// A new material takes its shader's name as it is then (the text is shared, not copied): a later
// rename reaches only later materials, and the names outlive the shader.
TEST_F(MaterialTest, NewMaterialsKeepTheShadersNameOfTheirMaking)
{
    Shader* shader = MakeShader();
    Material* first = NewMaterial(shader);
    shader->SetName("Test/Renamed");
    Material* second = NewMaterial(shader);
    // A null name is accepted and gives later materials an empty name, not a null one.
    shader->SetName(nullptr);
    Material* unnamed = NewMaterial(shader);
    m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), shader));
    // The names are read only after this, so each material has to keep its text alive without the
    // shader.
    DestroySingleObject(shader);
    EXPECT_STREQ("Test/Material", first->GetName());
    EXPECT_STREQ("Test/Renamed", second->GetName());
    EXPECT_STREQ("", unnamed->GetName());
    // Renaming one material must replace its own text and not write into text it shares with
    // others.
    second->SetName("Own");
    EXPECT_STREQ("Own", second->GetName());
    EXPECT_STREQ("Test/Material", first->GetName());
}
} // namespace

namespace
{
// Render threads read and drop the shared data they were handed while the main thread keeps
// changing the material: each reader sees the value of its own snapshot.
TEST_F(MaterialTest, StressRenderThreadsHoldSnapshotsWhileTheMaterialChanges)
{
    Material* material = NewMaterial(MakeShader());
    const int32_t id = PropID("_Shininess");
    constexpr int kReaders = 4;
    constexpr int kRounds = 2000;
    // All members are guarded by lock. Each queued entry pairs a snapshot with the value it must
    // show and carries one reference, which the reader taking it has to release.
    struct Handoff
    {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<std::pair<SharedMaterialData*, float>> queue;
        bool done = false;
    } handoff;
    std::atomic<int> mismatches{0}, read{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&]
            {
                for (;;)
                {
                    std::pair<SharedMaterialData*, float> item;
                    {
                        std::unique_lock<std::mutex> guard(handoff.lock);
                        // The condition is tested again at each wake-up, so a spurious one does no
                        // harm, and a reader arriving after the last notification does not sleep
                        // for good.
                        handoff.ready.wait(guard, [&] { return handoff.done || !handoff.queue.empty(); });
                        // Empty after the wait means done is set. Since done alone does not end
                        // the loop, the readers drain the queue first, which the final count
                        // relies on.
                        if (handoff.queue.empty())
                            return;
                        item = handoff.queue.front();
                        handoff.queue.pop_front();
                    }
                    // Done outside the lock, so that reading truly overlaps with the main thread's
                    // next SetFloat.
                    const ShaderPropertySheet& sheet = item.first->properties;
                    const int position = sheet.FindProperty(id, kShaderPropFloat);
                    // Exact comparison works because the values are whole numbers up to 1999,
                    // which a float holds without rounding.
                    if (position < 0 || sheet.GetFloat(position) != item.second)
                        mismatches++;
                    read++;
                    // May drop the last reference, since the material may have moved to a newer
                    // copy; the data can then be freed on this thread.
                    item.first->Release(kMemMaterial);
                }
            });
    for (int i = 0; i < kRounds; ++i)
    {
        const float value = static_cast<float>(i);
        // Set first, then acquire, so the snapshot holds this round's value. If a reader still
        // holds the previous snapshot, the setter must write to a new copy; if all have let go, it
        // may write in place.
        material->SetFloat(id, value);
        SharedMaterialData* data = material->AcquireSharedDataForRender();
        {
            std::lock_guard<std::mutex> guard(handoff.lock);
            handoff.queue.emplace_back(data, value);
        }
        handoff.ready.notify_one();
    }
    {
        std::lock_guard<std::mutex> guard(handoff.lock);
        // Set under the lock, so it cannot slip in between a reader's test of the condition and
        // its sleep.
        handoff.done = true;
    }
    handoff.ready.notify_all();
    // The counters and the handoff are locals the threads use by reference, so the threads must
    // end before the checks and before the test returns.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(0, mismatches.load());
    EXPECT_EQ(kRounds, read.load());
    // Only the material's own reference is left; a higher count would mean a reader kept a
    // snapshot.
    EXPECT_EQ(1, material->GetSharedData()->GetRefCount());
}
} // namespace
