// The language list and the localised textures: the list holds the text manager's languages and a
// choice in it switches the texts only (the stored language, and so a restart, keep the old one);
// the texture follows the stored language (the base name for none or an unknown one), reaches only
// the material named by the filter (the others logged), is loaded again at a language change and
// unloaded on disable.
#include "Game/UI/LanguageSelection.h"
#include "Game/UI/LocalizeTexture.h"
#include "Game/UI/TextManager.h"
#include "Managed/TarvoEngine/Application.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/ScopedResourceManager.h"
#include "Tests/Game/UI/UiTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderRuntimeTestSupport.h"

#include <algorithm>
#include <cctype>

namespace GameTest::LocalizeTextureSuite
{
using Game::LanguageManager;
using Game::LocalizeTexture;
using Game::TextManager;
namespace L = Game::GraphRuntimeLiterals;

// The answer to Application.isPlaying while a test runs, so the components see a running game.
bool LocalizePlaying()
{
    return true;
}

// A shader whose property block holds the main texture, as the generator's textured shaders do.
const char* const kLocalizedEs3 = TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n#version 300 es\n"
                                                            "uniform lowp sampler2D _MainTex;\nin highp vec2 uv;\n"
                                                            "out mediump vec4 SV_Target0;\n"
                                                            "void main() { SV_Target0 = texture(_MainTex, uv); }\n"
                                                            "#endif\n";

// The textures, materials and shader are native objects the fixture has to destroy itself. natives
// lists those it made; before holds the materials that existed when the test began, so that
// TearDown can tell the copies made during the test from materials that belong to others.
class LocalizeTextureTest : public UiFixture
{
  protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // A null device: the shader is built as loading builds it.
        deviceScope.emplace(&SetGfxDevice, &device, GetGfxDevicePtr());
        // Has to exist before Stored is called below, which adds to its container.
        resources.emplace();
        playing.emplace(TarvoEngine::icall::Application_get_isPlaying, &LocalizePlaying);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteGlslShaderForTools({"Test/Localized", kLocalizedEs3, nullptr, "", nullptr, false}, bytes));
        shader = LoadShaderFromBytes(bytes);
        // Gives Sign, Sign_fr and Sign_de. A language without a suffix of its own has to end at
        // plain Sign.
        for (const char* suffix : {"", "_fr", "_de"})
            Stored(std::string("Sign") + suffix);
        // Taken last, before the test creates a material: whatever is in this list is left alone
        // by TearDown.
        FindObjectsOfType(::TypeOf<::Material>(), before, false);
        LogLines().clear();
    }
    void TearDown() override
    {
        // The renderers' own copies go with the test too.
        std::vector<::Object*> now;
        // Asked for while the renderers still exist. A material found now that is neither in
        // before nor already in natives was made during the test, and is added once.
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(before.begin(), before.end(), o) == before.end() &&
                std::find(natives.begin(), natives.end(), o) == natives.end())
                natives.push_back(o);
        // Only a test that made a text manager has one to remove. Left behind, it would still be
        // the active instance for the next test.
        if (TextManager::get_IsActive())
            TarvoEngine::Object::DestroyImmediate(TextManager::get_Instance()->get_gameObject());
        UiFixture::TearDown();
        playing.reset();
        resources.reset();
        for (::Object* o : natives)
            if (InstanceIDToObjectNoLoad(o->GetInstanceID()) == o)
                DestroySingleObject(o);
        DestroySingleObject(shader);
        deviceScope.reset();
    }
    // Makes a small texture and files it under the localised folder, as if it were a resource of
    // the game. The texture keeps the name as given, which is what the tests compare; only its key
    // is changed.
    void Stored(const std::string& name)
    {
        auto* t = static_cast<::Texture2D*>(
            Object::Produce(::TypeOf<::Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        t->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0);
        t->SetName(name.c_str());
        natives.push_back(t);
        // The container is keyed by lower-case paths, so folder and name are both lowered: Sign_fr
        // is filed as the folder followed by sign_fr. With capitals left in the key, the load
        // would not find it.
        std::string key = L::LocalizedTextureFolder()->ToUtf8() + name;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        resources->Manager()->GetContainer().insert(
            std::make_pair(core::string(key.c_str()), PPtr<Object>(t->GetInstanceID())));
    }
    // An object (inactive until the component is set up) with a mesh renderer of named materials.
    qv::Ref<LocalizeTexture> Sign(std::initializer_list<const char*> materials, const char* filter = "")
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Sign");
        go->SetActive(false);
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        auto* renderer = ::AddComponent<MeshRenderer>(native);
        // The slots must exist before SetMaterial fills them by index in the loop.
        renderer->SetMaterialCount(int(materials.size()));
        int slot = 0;
        for (const char* name : materials)
        {
            ::Material* m = ::Material::CreateMaterial(shader, 0);
            m->SetName(name);
            natives.push_back(m);
            renderer->SetMaterial(slot++, m->GetInstanceID());
        }
        qv::Ref<LocalizeTexture> sign = Add<LocalizeTexture>(go);
        sign->baseTextureName = Text("Sign");
        sign->materialNameFilter = Text(filter);
        // Enabling is what loads the texture, so it waits until the name and filter are set. On an
        // active object the component would have started with neither.
        go->SetActive(true);
        return sign;
    }
    // Reads what the renderer really shows in a slot, not what the component believes it loaded.
    // get_materials hands out the renderer's own copies, the ones TearDown looks for. A null or
    // destroyed texture reads as "none".
    static std::string TextureIn(const qv::Ref<LocalizeTexture>& sign, int32_t slot)
    {
        qv::Ref<TarvoEngine::Texture> t =
            sign->GetComponent<TarvoEngine::Renderer>()->get_materials()->Data()[slot]->get_mainTexture();
        return qv::IsLive(t.get()) ? t->get_name()->ToUtf8() : "none";
    }
    std::optional<ScopedResourceManager> resources;
    // Optional, as are the other scopes, so that they start in SetUp and end at a chosen point of
    // TearDown instead of living as long as the fixture.
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Application_get_isPlaying)>> playing;
    GfxDeviceNull device;
    std::optional<ScopedGlobal<GfxDevice*>> deviceScope;
    ::Shader* shader = nullptr;
    std::vector<::Object*> natives;
    std::vector<::Object*> before;
};

TEST_F(LocalizeTextureTest, TheStoredLanguageChoosesTheSuffixAndNoneOrAnUnknownOneTheBaseName)
{
    const struct
    {
        const char* stored;
        const char* loaded;
    } cases[] = {{nullptr, "Sign"}, {"French", "Sign_fr"}, {"German", "Sign_de"}, {"Klingon", "Sign"}};
    for (const auto& c : cases)
    {
        // Drops the language of the case before; for the null case this is what leaves none
        // stored.
        UiPreferences().clear();
        if (c.stored != nullptr)
            TarvoEngine::PlayerPrefs::SetString(L::LanguagePreferenceKey(), Text(c.stored));
        // Created after the preference is written, because the sign reads it when it is enabled.
        qv::Ref<LocalizeTexture> sign = Sign({"Plate"});
        ASSERT_TRUE(qv::IsLive(sign->get_LoadedTexture().get())) << c.loaded;
        EXPECT_EQ(sign->get_LoadedTexture()->get_name()->ToUtf8(), c.loaded);
        EXPECT_EQ(TextureIn(sign, 0), c.loaded);
        TarvoEngine::Object::DestroyImmediate(sign->get_gameObject());
    }
}

TEST_F(LocalizeTextureTest, WithAFilterOnlyTheMaterialOfThatNameGetsTheTextureAndTheOthersAreLogged)
{
    qv::Ref<LocalizeTexture> sign = Sign({"Frame", "Words", "Glass"}, "Words");
    EXPECT_EQ(TextureIn(sign, 1), "Sign");
    EXPECT_EQ(TextureIn(sign, 0), "none");
    EXPECT_EQ(TextureIn(sign, 2), "none");
    // Other lines may be logged too, so only those with the skip text count: three materials less
    // the one that matches gives 2.
    const auto skipped = std::count_if(LogLines().begin(), LogLines().end(),
                                       [](const std::string& l)
                                       { return l.find(L::LocalizeTextureSkipped()->ToUtf8()) != std::string::npos; });
    EXPECT_EQ(skipped, 2);
}

TEST_F(LocalizeTextureTest, ALanguageChangeReloadsTheTextureAndADisableUnloadsItAndStopsListening)
{
    qv::Ref<LocalizeTexture> sign = Sign({"Plate"});
    EXPECT_EQ(sign->get_LoadedTexture()->get_name()->ToUtf8(), "Sign");
    // Stores the language and announces it; the sign has reloaded by the time the call returns.
    LanguageManager::SetLanguage(L::LanguageFrench());
    EXPECT_EQ(sign->get_LoadedTexture()->get_name()->ToUtf8(), "Sign_fr");
    EXPECT_EQ(TextureIn(sign, 0), "Sign_fr");
    sign->set_enabled(false);
    EXPECT_TRUE(sign->get_LoadedTexture().IsNull());
    // The sign is disabled and must ignore the announcement, but German is stored all the same.
    // That is why enabling it below gives Sign_de without a further change.
    LanguageManager::SetLanguage(L::LanguageGerman());
    EXPECT_TRUE(sign->get_LoadedTexture().IsNull()) << "no longer subscribed";
    sign->set_enabled(true);
    EXPECT_EQ(sign->get_LoadedTexture()->get_name()->ToUtf8(), "Sign_de");
}

TEST_F(LocalizeTextureTest, AMissingTextureOrRendererIsAssertedAndWarnedAboutNamingTheObject)
{
    // Collects from before the sign is made, so the count of 1 below also shows that its first,
    // successful load asserted nothing.
    FailedAsserts asserted;
    qv::Ref<LocalizeTexture> sign = Sign({"Plate"});
    // Disabled first, so that enabling it again loads by the new name.
    sign->set_enabled(false);
    sign->baseTextureName = Text("Nothing");
    LogLines().clear();
    sign->set_enabled(true);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Nothing on Sign"), std::string::npos) << asserted[0];
    EXPECT_EQ(TextureIn(sign, 0), "none") << "handed on as null";
    // Has no renderer, so the texture is found but there is nothing to put it on.
    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare");
    qv::Ref<LocalizeTexture> lone = Add<LocalizeTexture>(bare);
    lone->baseTextureName = Text("Sign");
    // The component was added to an active object before it had a name; whatever that may have
    // asserted is dropped, leaving only the call below.
    asserted.clear();
    lone->Localize();
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find(L::LocalizedTextureProperty()->ToUtf8()), std::string::npos) << asserted[0];
}

TEST_F(LocalizeTextureTest, AChoiceInTheListChangesTheTextsButNotTheStoredLanguage)
{
    qv::Ref<TarvoEngine::GameObject> texts = Make("Texts");
    texts->SetActive(false);
    qv::Ref<TextManager> manager = Add<TextManager>(texts);
    // The null sits between the two languages, so leaving it out must also move French up to index
    // 1 of the list.
    manager->languages = Game::TextAssetArray::New(3);
    (*manager->languages)[0] = Asset("English", "hi=Hello\n");
    (*manager->languages)[1] = nullptr;
    (*manager->languages)[2] = Asset("French", "hi=Bonjour\n");
    texts->SetActive(true);
    // The text manager's language and the stored one are separate values. Both start as English
    // here, so that a choice changing only one of them can be seen.
    manager->set_CurrentLanguage(Text("English"));
    TarvoEngine::PlayerPrefs::SetString(L::LanguagePreferenceKey(), Text("English"));
    qv::Ref<LocalizeTexture> sign = Sign({"Plate"});

    qv::Ref<TarvoEngine::GameObject> go = Make("Languages");
    qv::Ref<Game::PopupListWidget> popup = Add<Game::PopupListWidget>(go);
    qv::Ref<Game::LanguageSelection> selection = Add<Game::LanguageSelection>(go);
    selection->Start();
    ASSERT_EQ(popup->items->get_Count(), 2) << "the null language is left out";
    EXPECT_EQ(popup->items->get_Item(1)->ToUtf8(), "French");
    EXPECT_EQ(popup->selection->ToUtf8(), "English");
    // The popup reports a choice by sending functionName to eventReceiver; Start has to fill in
    // both or the selection below would reach nobody.
    EXPECT_EQ(popup->eventReceiver.get(), go.get());
    EXPECT_EQ(popup->functionName->ToUtf8(), L::LanguageSelectionMessage()->ToUtf8());

    popup->SetSelection(Text("French"));
    EXPECT_EQ(manager->get_CurrentLanguage()->ToUtf8(), "French");
    EXPECT_EQ(TextManager::Localize(Text("hi"))->ToUtf8(), "Bonjour");
    // Had the choice gone through LanguageManager::SetLanguage, French would be stored here and
    // the sign would have changed to Sign_fr.
    EXPECT_EQ(LanguageManager::GetStoredLanguage()->ToUtf8(), "English") << "a restart brings English back";
    EXPECT_EQ(sign->get_LoadedTexture()->get_name()->ToUtf8(), "Sign") << "no language change was announced";
}
} // namespace GameTest::LocalizeTextureSuite
