/*
 * Shows a two-image banner only while a link and both textures are present. Start and Update call
 * Load when a language is available, Load clears the three results and starts three downloads, and
 * each callback fills in one result if it is usable. Nothing is announced when the set is full:
 * Update asks get_Complete every frame and derives visibility, fade, size and the offset of a
 * neighbouring object from the answer. OnClick asks the same question before opening the link.
 */
#include "Game/Scripts/Screens/PromoBanner.h"

#include "Game/Core/GameNames.h"
#include "Game/Core/SignedDownload.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/UrlTexture.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::PromoBanner, "", "PromoBanner")
{
    t.Method<&PromoBanner::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&PromoBanner::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&PromoBanner::OnClick>("OnClick");
    t.Method<&PromoBanner::Load>("Load");
    t.Method<&PromoBanner::OnFirstImageLoaded>("OnFirstImageLoaded");
    t.Method<&PromoBanner::OnSecondImageLoaded>("OnSecondImageLoaded");
    t.Method<&PromoBanner::OnLinkLoaded>("OnLinkLoaded");
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;
using System::String;

qv::Ref<String> Cat(const qv::Ref<String>& a, const qv::Ref<String>& b)
{
    // A null second part counts as empty text, so a log line can still be built when a name is
    // missing.
    return String::Concat(a, b.IsNull() ? String::Empty() : b);
}

void SetAlpha(const qv::Ref<Widget>& widget, float alpha)
{
    // Widgets are optional fields; skipping a missing one lets Update call this each frame without
    // its own check.
    if (qv::IsLive(widget.get()))
        widget->set_Alpha(alpha);
}

void SetEnabled(const qv::Ref<TarvoEngine::Behaviour>& behaviour, bool enabled)
{
    if (qv::IsLive(behaviour.get()))
        behaviour->set_enabled(enabled);
}
} // namespace

void PromoBanner::Start()
{
    // If the text manager is not active yet, Update does the first load later, because
    // loadedLanguage does not match a real language until Load has run.
    if (TextManager::get_IsActive())
        Load(TextManager::get_Instance()->get_CurrentLanguage(), get_Variant());
}

qv::Ref<System::String> PromoBanner::get_Variant()
{
    return L::BannerVariant();
}

void PromoBanner::Load(qv::Ref<System::String> language, qv::Ref<System::String> variant)
{
    // Returns before anything is cleared, so a banner already showing is kept.
    if (String::IsNullOrEmpty(language) || String::IsNullOrEmpty(variant))
        return;
    // Cleared before the downloads start, so that a result that arrives is not wiped. The missing
    // values also make get_Complete false, which hides the old banner.
    link = nullptr;
    firstImage = nullptr;
    secondImage = nullptr;
    const qv::Ref<String> content = L::BannerContentSuffix(), signature = L::BannerSignatureSuffix();
    // The first image depends on the language and the second on the variant. Each stem gets two
    // endings, so language "en" requests firstImageUrl + "en" + the content suffix, and the same
    // stem with the signature suffix. The link has two fixed addresses instead.
    const qv::Ref<String> first = Cat(firstImageUrl, language), second = Cat(secondImageUrl, variant);
    SignedDownload::Start(Cat(first, content), Cat(first, signature),
                          qv::MakeDelegate<SignedDownload::Callback, &PromoBanner::OnFirstImageLoaded>(this));
    SignedDownload::Start(Cat(second, content), Cat(second, signature),
                          qv::MakeDelegate<SignedDownload::Callback, &PromoBanner::OnSecondImageLoaded>(this));
    SignedDownload::Start(linkUrl, linkSignatureUrl,
                          qv::MakeDelegate<SignedDownload::Callback, &PromoBanner::OnLinkLoaded>(this));
    TarvoEngine::Debug::Log(Cat(L::BannerLoading(), linkUrl));
    // Recorded when the requests go out, not when they succeed. Update therefore does not start a
    // new load every frame while they run, and does not repeat a failed one until the language
    // changes.
    loadedLanguage = language;
}

qv::Ref<TarvoEngine::Texture> PromoBanner::TakeImage(qv::Ref<TarvoEngine::WWW> request, qv::Ref<Widget> widget)
{
    // The banner may be gone by the time a download ends.
    if (!qv::IsLive(this) || request.IsNull() || !qv::IsLive(widget.get()))
        return nullptr;
    // The engine turns anything but an image into a stand-in picture.
    if (!UrlTexture::HoldsImage(request))
    {
        GameDebug::Warn(Cat(L::BannerNotAnImage(), get_gameObject()->get_name()), this);
        return nullptr;
    }
    qv::Ref<TarvoEngine::Texture2D> texture = request->get_texture();
    if (texture.IsNull())
        return nullptr;
    // Clamping keeps bilinear filtering from blending in pixels of the opposite edge along the
    // banner's border.
    texture->set_wrapMode(TarvoEngine::TextureWrapMode::Clamp);
    texture->set_filterMode(TarvoEngine::FilterMode::Bilinear);
    // The widget receives its picture while still disabled; Update enables it once the other image
    // and the link are there too.
    widget->set_MainTexture(texture);
    TarvoEngine::Debug::Log(Cat(L::BannerImageLoaded(), widget->get_gameObject()->get_name()));
    return texture;
}

void PromoBanner::OnFirstImageLoaded(qv::Ref<TarvoEngine::WWW> request)
{
    // A failed download leaves the field as Load left it, null, and so keeps the banner hidden.
    if (qv::Ref<TarvoEngine::Texture> image = TakeImage(request, firstWidget); !image.IsNull())
        firstImage = image;
}

void PromoBanner::OnSecondImageLoaded(qv::Ref<TarvoEngine::WWW> request)
{
    if (qv::Ref<TarvoEngine::Texture> image = TakeImage(request, secondWidget); !image.IsNull())
        secondImage = image;
}

void PromoBanner::OnLinkLoaded(qv::Ref<TarvoEngine::WWW> request)
{
    if (!qv::IsLive(this) || request.IsNull())
        return;
    qv::Ref<String> text = request->get_text();
    if (text.IsNull())
        return;
    // The limit is inclusive: 2048 characters pass, 2049 are refused.
    if (text->Length() > kMaxLinkLength)
    {
        GameDebug::Warn(Cat(L::BannerLinkTooLong(), get_gameObject()->get_name()), this);
        return;
    }
    // A banner whose tap could open nothing stays hidden.
    if (text->Length() > 0 && !IsOpenableLink(text))
    {
        GameDebug::Warn(Cat(L::BannerLinkRefused(), get_gameObject()->get_name()), this);
        return;
    }
    // An empty text gets this far without a warning, but get_Complete treats it like a missing
    // link.
    link = text;
    TarvoEngine::Debug::Log(Cat(L::BannerLinkLoaded(), link));
}

bool PromoBanner::get_Complete() const
{
    // Computed from the fields each time instead of being stored, so it turns false as soon as
    // Load clears them or a texture is no longer live.
    return !String::IsNullOrEmpty(link) && qv::IsLive(firstImage.get()) && qv::IsLive(secondImage.get());
}

float PromoBanner::ScreenScale()
{
    // The small-screen flag wins over any measurement.
    if (DeviceSettings::get_Instance()->SmallScreen)
        return kSmallScreenScale;
    const float dpi = TarvoEngine::Screen::get_dpi();
    float diagonal = 0.0f;
    // Pixels divided by dots per inch give inches: 1080 x 1920 at 400 dpi is 2.7 x 4.8, a diagonal
    // of about 5.5. A dpi of 0 means no measurement, and the diagonal stays 0, which leaves the
    // scale at 1.
    if (dpi > 0.0f)
        diagonal =
            std::hypot(float(TarvoEngine::Screen::get_width()) / dpi, float(TarvoEngine::Screen::get_height()) / dpi);
    // For this device model a fixed diagonal replaces the measured one.
    if (System::Utf8OrEmpty(TarvoEngine::SystemInfo::get_deviceModel()).find(Names::kDeviceTallPhoneModel) !=
        std::string::npos)
        diagonal = kTallPhoneDiagonal;
    float scale = 1.0f;
    // The two factors stack, because a diagonal above 5.0 is also above 4.5: 5.5 inches gives 0.7
    // * 0.85 = 0.595, 4.7 gives 0.85, and exactly 4.5 keeps 1.
    if (diagonal > kLargeDiagonal)
        scale *= kLargeScreenScale;
    if (diagonal > kMidDiagonal)
        scale *= kMidScreenScale;
    return scale;
}

void PromoBanner::Update()
{
    // Comes before the completeness check, so a language change can hide the old banner within the
    // same frame.
    if (TextManager::get_IsActive())
        if (qv::Ref<String> language = TextManager::get_Instance()->get_CurrentLanguage();
            !String::IsNullOrEmpty(language) && !qv::StringEquals(language, loadedLanguage))
            Load(language, get_Variant());
    const bool complete = get_Complete();
    // The first widget's alpha holds the progress of the fade: at 0.4, a frame of 0.02 s makes it
    // 0.42. While incomplete it is forced to 0, so the next banner fades in from the start. The
    // second widget copies the value to stay in step.
    const float alpha = complete && qv::IsLive(firstWidget.get())
                            ? std::clamp(firstWidget->get_Alpha() + TarvoEngine::Time::get_deltaTime(), 0.0f, 1.0f)
                            : 0.0f;
    SetAlpha(firstWidget, alpha);
    SetAlpha(secondWidget, alpha);
    SetEnabled(firstWidget, complete);
    SetEnabled(secondWidget, complete);
    SetEnabled(clickReceiver, complete);
    float width = 1.0f, height = 1.0f;
    if (complete)
    {
        // Width and height are picked separately: images of 512 x 128 and 400 x 150 give 512 x
        // 150. Both textures are live here because complete requires it.
        width = float(std::max(firstImage->get_width(), secondImage->get_width()));
        height = float(std::max(firstImage->get_height(), secondImage->get_height()));
        const float scale = ScreenScale();
        width *= scale;
        height *= scale;
    }
    qv::Ref<TarvoEngine::Transform> own = get_transform();
    // Shifts by half the size to the left and upwards; 512 x 150 at scale 1 gives (-256, 75). The
    // image size becomes the local scale, and a hidden banner shrinks to 1 x 1.
    own->set_localPosition(TarvoEngine::Vector3{-width / 2.0f, height / 2.0f, 0.0f});
    own->set_localScale(TarvoEngine::Vector3{width, height, 1.0f});
    if (qv::IsLive(offsetTarget.get()))
    {
        TarvoEngine::Vector3 p = offsetTarget->get_localPosition();
        // Only y changes. A height of 150 puts the target at 195, and a hidden banner lets it drop
        // to 46.
        p.y = height + kOffsetAbove;
        offsetTarget->set_localPosition(p);
    }
}

bool PromoBanner::IsOpenableLink(const qv::Ref<System::String>& text)
{
    const std::string s = System::Utf8OrEmpty(text);
    if (s.rfind("https://", 0) != 0 && s.rfind("http://", 0) != 0)
        return false;
    // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative and
    // count as control characters. The text is not trimmed first, so a link file ending in a line
    // break is refused.
    return std::none_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

void PromoBanner::OnClick()
{
    // Incomplete, the banner is hidden and its click receiver off; a click sent to it some other
    // way opens nothing either.
    if (!get_Complete())
        return;
    // Refused at its arrival already (one warning); checked again where it leaves the game.
    if (IsOpenableLink(link))
        TarvoEngine::Application::OpenURL(link);
}
} // namespace Game
