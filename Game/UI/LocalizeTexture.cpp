/*
 * Loads the texture whose name is a base name plus a language suffix and puts it on the materials
 * of a renderer. Enabling loads it and subscribes OnLanguageChanged to the language manager's
 * event; disabling unloads and unsubscribes. The component holds one loaded texture at a time, and
 * Localize gives up the old one before it loads the next. The language comes from the stored
 * preference, not from the text manager.
 */
#include "Game/UI/LocalizeTexture.h"

#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE_FULL(Game::LocalizeTextureSuffixSet, "", "SuffixSet", &Game::LocalizeTexture::s_Type, 0u,
                    qv::kTypeAttrNestedPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::LocalizeTexture, "", "LocalizeTexture")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Localization/Localize Texture");
    t.Method<&LocalizeTexture::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&LocalizeTexture::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&LocalizeTexture::OnLanguageChanged>("OnLanguageChanged", qv::kMethodAttrPrivate);
    t.Method<&LocalizeTexture::Localize>("Localize");
}

namespace Game
{
// The default language has no test of its own and, like null or an unknown identifier, ends at
// defaultSuffix.
qv::Ref<System::String> LocalizeTextureSuffixSet::For(qv::Ref<System::String> language) const
{
    namespace L = GraphRuntimeLiterals;
    if (language.IsNull())
        return defaultSuffix;
    if (qv::StringEquals(language, L::LanguageFrench()))
        return frenchSuffix;
    if (qv::StringEquals(language, L::LanguageItalian()))
        return italianSuffix;
    if (qv::StringEquals(language, L::LanguageGerman()))
        return germanSuffix;
    if (qv::StringEquals(language, L::LanguagePortuguese()))
        return portugueseSuffix;
    if (qv::StringEquals(language, L::LanguageSpanish()))
        return spanishSuffix;
    return defaultSuffix;
}

void LocalizeTexture::OnEnable()
{
    // Loading at each enable picks up a language change that happened while the component was
    // disabled and unsubscribed.
    Localize();
    // Kept in a field so that OnDisable removes the same delegate that was added here.
    if (onLanguageChanged.IsNull())
        onLanguageChanged = qv::MakeDelegate<LanguageManagerHandler, &LocalizeTexture::OnLanguageChanged>(this);
    LanguageManager::add_LanguageChanged(onLanguageChanged);
}

void LocalizeTexture::OnDisable()
{
    Unload();
    if (!onLanguageChanged.IsNull())
        LanguageManager::remove_LanguageChanged(onLanguageChanged);
}

void LocalizeTexture::Unload()
{
    if (!loadedTexture.IsNull())
        TarvoEngine::Resources::UnloadAsset(loadedTexture);
    // Clearing the reference keeps a second Unload, such as OnDisable followed by Localize, from
    // unloading the same asset twice.
    loadedTexture = nullptr;
}

void LocalizeTexture::Localize()
{
    namespace L = GraphRuntimeLiterals;
    Unload();
    qv::Ref<System::String> suffix =
        suffixes.IsNull() ? System::String::Empty() : suffixes->For(LanguageManager::GetStoredLanguage());
    // A base name of "title" with a suffix of "_fr" would ask for "title_fr" under the localized
    // texture folder.
    qv::Ref<System::String> name = System::String::Concat(baseTextureName, suffix);
    if (System::String::IsNullOrEmpty(name))
    {
        TarvoEngine::Debug::Log(L::LocalizeTextureNoName());
        return;
    }
    loadedTexture = qv::As<TarvoEngine::Texture2D>(
        TarvoEngine::Resources::Load(System::String::Concat(L::LocalizedTextureFolder(), name),
                                     TarvoEngine::TypeObjectOf<TarvoEngine::Texture2D>()));
    if (!qv::IsLive(loadedTexture.get()))
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(L::LocalizeTextureMissing(), name, QV_STR(u" on "), get_gameObject()->get_name()),
            get_gameObject());

    // An assigned renderer wins; otherwise the one on this object is used. With neither, the
    // material loop is skipped and the report at the end runs.
    qv::Ref<TarvoEngine::Renderer> renderer =
        qv::IsLive(targetRenderer.get()) ? targetRenderer : GetComponent<TarvoEngine::Renderer>();
    bool given = false;
    if (qv::IsLive(renderer.get()))
    {
        const bool filtered = !System::String::IsNullOrEmpty(materialNameFilter);
        // Names are compared as filter plus instance suffix, so the filter field holds the bare
        // material name. Without a filter every live material is considered.
        qv::Ref<System::String> wanted =
            filtered ? System::String::Concat(materialNameFilter, L::MaterialInstanceSuffix()) : nullptr;
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Material>>> materials = renderer->get_materials();
        for (int32_t i = 0; materials.IsNull() ? false : i < materials->Length(); ++i)
        {
            qv::Ref<TarvoEngine::Material> material = (*materials)[i];
            if (!qv::IsLive(material.get()))
                continue;
            if (filtered && !qv::StringEquals(material->get_name(), wanted))
            {
                TarvoEngine::Debug::Log(System::String::Concat(L::LocalizeTextureSkipped(), material->get_name()));
                continue;
            }
            if (material->HasProperty(textureProperty))
            {
                material->SetTexture(textureProperty, loadedTexture);
                given = true;
            }
        }
    }
    // Reached with no live renderer, no material passing the filter, or none having the property;
    // all three lead to the same report.
    if (!given)
        GameDebug::AssertAndWarnWithContext(System::String::Concat(L::LocalizeTextureNoMaterial(), textureProperty,
                                                                   QV_STR(u" on "), get_gameObject()->get_name()),
                                            get_gameObject());
}
} // namespace Game
