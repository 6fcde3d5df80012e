// The clip-text material GUI text draws with, under the GUI's own shaders (fake GLSL programs):
// the font texture's reference lands on it, again when the texture grows, changes its usage
// mode or is replaced, while draws in a row with one colour and texture leave it as it is.
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <cstring>

namespace gui_text_material_tests
{
// Builds the shaders, a mapper to find them by name and the objects to draw with, then compares
// what the shared text material holds with the font's current texture.
class GUITextMaterialTest : public ShaderRuntimeTest
{
  protected:
    GUITextMaterialTest()
    {
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The mapper has to be in the manager slot before anything draws, because the material is
        // built from shaders looked up by name.
        m_Slot = std::make_unique<ScopedManagerSlot>(kScriptMapper, m_Mapper);
        for (int kind = 0; kind < kGUIClipShaderCount; ++kind)
        {
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(WriteGUIClipShaderForTools(kind, bytes));
            Shader* shader = LoadBytes(bytes);
            // The shader is registered under the name at the same index as the kind that was
            // written, so the name array and the kinds have to keep one order.
            m_Mapper->AddShader(shader->GetInstanceID(), kGUIClipShaderNames[kind]);
        }
    }
    ~GUITextMaterialTest() override
    {
        // The material outlives a draw call and uses this test's shaders, so it goes first, while
        // the shaders and mapper still exist. It may be null when nothing was drawn.
        if (Material* material = GetGUIClipTextMaterial())
            DestroySingleObject(material);
        for (Object* made : m_Objects)
            DestroySingleObject(made);
        // The slot is released before the mapper is destroyed, so the manager slot does not refer
        // to a dead object.
        m_Slot.reset();
        DestroySingleObject(m_Mapper);
    }
    template <typename T> T* Make()
    {
        T* made = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        made->ResetDefaults();
        // New objects go to the front, so the destructor's forward loop destroys the newest first.
        m_Objects.insert(m_Objects.begin(), made);
        return made;
    }
    Texture2D* Glyphs(int size)
    {
        Texture2D* texture = Make<Texture2D>();
        texture->InitTexture(size, size, kTexFormatAlpha8, 0, 1, -1, 0);
        return texture;
    }
    // The reference, texel size and decode values the material's built "_MainTex" holds.
    static void ExpectHolds(const Material& material, const Texture& texture)
    {
        TextureReferenceRecord expected;
        GetTextureReference(texture, expected);
        const SharedMaterialData* data = material.GetSharedData();
        // The ASSERT macros return early from this function alone, so a caller goes on after a
        // fatal failure in here.
        ASSERT_NE(data, nullptr);
        const ShaderPropertySheet& sheet = data->properties;
        const int position = sheet.FindProperty(FastPropertyName("_MainTex").index, kShaderPropTexture);
        ASSERT_GE(position, 0);
        const TexturePropertyValue& value = sheet.GetTextureValue(position);
        EXPECT_EQ(value.textureID, expected.textureID);
        // A companion is the position of another vector property in the same sheet; a negative
        // position would make the reads below invalid.
        ASSERT_GE(value.texelSizeCompanion, 0);
        ASSERT_GE(value.hdrCompanion, 0);
        // The bytes are compared exactly, so even a rounding difference between the sheet and the
        // texture's record fails.
        EXPECT_EQ(std::memcmp(sheet.GetValueBytes(kShaderPropVector, value.texelSizeCompanion), expected.texelSize,
                              sizeof(expected.texelSize)),
                  0);
        EXPECT_EQ(std::memcmp(sheet.GetValueBytes(kShaderPropVector, value.hdrCompanion), expected.decodeValues,
                              sizeof(expected.decodeValues)),
                  0);
    }

    ScriptMapper* m_Mapper = nullptr;
    std::unique_ptr<ScopedManagerSlot> m_Slot;
    std::vector<Object*> m_Objects;
};

TEST_F(GUITextMaterialTest, TheFontTextureFollowsEachChangeOfTheTexture)
{
    Font* font = Make<Font>();
    Texture2D* glyphs = Glyphs(8);
    font->m_Texture = PPtr<Texture>(glyphs);
    // Has another size than the first texture, so the texel size changes too when the font
    // switches to it.
    Texture2D* other = Glyphs(4);
    GUIStyle style;
    style.font = font->GetInstanceID();
    TextMeshGenerator generator;
    generator.mesh = Make<Mesh>();
    // The colour is the same for every draw, so a refreshed material has to come from the texture
    // and not from a colour change.
    const ColorRGBAf white(1, 1, 1, 1);
    // The steps build on one another: after "grown" the first texture stays 32 x 16, and it still
    // has usage mode 2 when "back" returns to it. The step "again unchanged" checks that a draw
    // with nothing new leaves the right values in place.
    const struct
    {
        const char* change;
        void (*apply)(Font&, Texture2D&, Texture2D&);
    } steps[] = {
        {"first", [](Font&, Texture2D&, Texture2D&) {}},
        {"grown", [](Font&, Texture2D& t, Texture2D&) { t.InitTexture(32, 16, kTexFormatAlpha8, 0, 1, -1, 0); }},
        {"again unchanged", [](Font&, Texture2D&, Texture2D&) {}},
        {"usage mode", [](Font&, Texture2D& t, Texture2D&) { t.SetUsageMode(2); }},
        {"another texture", [](Font& f, Texture2D&, Texture2D& o) { f.m_Texture = PPtr<Texture>(&o); }},
        {"back", [](Font& f, Texture2D& t, Texture2D&) { f.m_Texture = PPtr<Texture>(&t); }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply(*font, *glyphs, *other);
        // The change comes before the draw and the check after it, because drawing is what brings
        // the material up to date.
        style.DrawText(Rectf{0, 0, 50, 20}, generator, white);
        Material* material = GetGUIClipTextMaterial();
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetShader(), nullptr);
        EXPECT_STREQ(material->GetShader()->GetName(), "Hidden/Internal-GUITextureClipText");
        // The texture is looked up again through the font's reference, so the two steps that
        // switch textures compare against the one now in use.
        ExpectHolds(*material, *PPtr<Texture>(font->m_Texture.GetInstanceID()).Dereference());
    }
}
} // namespace gui_text_material_tests
