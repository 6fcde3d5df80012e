#pragma once
// The promotional banner of the menus: two images and a link fetched as signed downloads, shown
// (fading in over a second) only once all three have arrived, sized by the larger image and the
// screen's physical size, reloaded when the text manager's language changes (hidden at once until
// the new downloads are in), and opening its link when tapped while complete. The link is outside
// data: only a plain http or https address is kept; anything else, and a link past kMaxLinkLength,
// is warned about once and dropped, which keeps the banner hidden. So is a download that is not an
// image.
#include "Game/UI/Widgets/Widget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/WWW.h"

namespace Game
{
#define GAME_PROMO_BANNER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, firstImageUrl, GraphRuntimeLiterals::BannerFirstImageUrl())                     \
    F(public, qv::Ref<System::String>, secondImageUrl, GraphRuntimeLiterals::BannerSecondImageUrl())                   \
    F(public, qv::Ref<System::String>, thirdUrl, GraphRuntimeLiterals::BannerThirdUrl())                               \
    F(public, qv::Ref<System::String>, fourthUrl, GraphRuntimeLiterals::BannerFourthUrl())                             \
    F(public, qv::Ref<System::String>, fifthUrl, GraphRuntimeLiterals::BannerFifthUrl())                               \
    F(public, qv::Ref<System::String>, sixthUrl, GraphRuntimeLiterals::BannerSixthUrl())                               \
    F(public, qv::Ref<System::String>, linkUrl, GraphRuntimeLiterals::BannerLinkUrl())                                 \
    F(public, qv::Ref<System::String>, linkSignatureUrl, GraphRuntimeLiterals::BannerLinkSignatureUrl())               \
    F(public, qv::Ref<Widget>, firstWidget, )                                                                          \
    F(public, qv::Ref<Widget>, secondWidget, )                                                                         \
    F(public, qv::Ref<TarvoEngine::Behaviour>, clickReceiver, )                                                        \
    F(public, qv::Ref<TarvoEngine::Transform>, offsetTarget, )                                                         \
    F(private_nonserialized, qv::Ref<System::String>, loadedLanguage, System::String::Empty())                         \
    F(private_nonserialized, qv::Ref<System::String>, link, )                                                          \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture>, firstImage, )                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::Texture>, secondImage, )
class PromoBanner final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(PromoBanner, TarvoEngine::GameBehaviour)
    QV_FIELDS(PromoBanner, GAME_PROMO_BANNER_FIELDS)
  public:
    static constexpr int32_t kMaxLinkLength = 2048;
    static constexpr float kSmallScreenScale = 0.6f, kLargeScreenScale = 0.7f, kMidScreenScale = 0.85f;
    static constexpr float kLargeDiagonal = 5.0f, kMidDiagonal = 4.5f, kTallPhoneDiagonal = 5.8f;
    static constexpr float kOffsetAbove = 45.0f;

    void Start();
    static qv::Ref<System::String> get_Variant();
    void Load(qv::Ref<System::String> language, qv::Ref<System::String> variant);
    void OnFirstImageLoaded(qv::Ref<TarvoEngine::WWW> request);
    void OnSecondImageLoaded(qv::Ref<TarvoEngine::WWW> request);
    void OnLinkLoaded(qv::Ref<TarvoEngine::WWW> request);
    void Update();
    void OnClick();

    bool get_Complete() const;
    qv::Ref<System::String> get_Link() const { return link; }
    qv::Ref<System::String> get_LoadedLanguage() const { return loadedLanguage; }
    // The size factor for the screen: small-screen flag, else the diagonal in inches.
    static float ScreenScale();
    // True for an http: or https: address without control characters or blanks.
    static bool IsOpenableLink(const qv::Ref<System::String>& text);

  private:
    qv::Ref<TarvoEngine::Texture> TakeImage(qv::Ref<TarvoEngine::WWW> request, qv::Ref<Widget> widget);
};
#undef GAME_PROMO_BANNER_FIELDS
} // namespace Game
