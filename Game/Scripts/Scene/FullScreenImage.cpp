/*
 * Shows one picture over the whole screen between two fades through a colour, as a chain of fader
 * callbacks. Show fades to the colour, OnFadedToColour reveals the picture, a touch fades to the
 * colour again, and the second OnFadedToColour clears the screen and raises Finished. OnCleared
 * then gives the input back. The same callbacks serve both halves, so the state field tells them
 * which half they are in.
 */
#include "Game/Scripts/Scene/FullScreenImage.h"

#include "Game/Camera/TouchInterface.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/ScreenFader.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_NESTED_DELEGATE(Game::FullScreenImage::Handler, "", "Handler", Game::FullScreenImage)
QV_DEFINE_TYPE(Game::FullScreenImage, "", Game::Names::kFullScreenImageClass)
{
    t.Method<&FullScreenImage::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&FullScreenImage::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
    t.Method<&FullScreenImage::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&FullScreenImage::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
    t.Method<&FullScreenImage::Show>("Show");
    t.Method<&FullScreenImage::add_Finished>("add_Finished");
    t.Method<&FullScreenImage::remove_Finished>("remove_Finished");
}

namespace Game
{
namespace
{
qv::Ref<ScreenFader> Fader()
{
    // Makes sure a fader exists before a fade starts. Abandon and OnGUI ask for the instance
    // directly, so that they do not create one.
    ScreenFader::EnsureInstance();
    return ScreenFader::get_Instance();
}

qv::Ref<TouchInterface> Touches()
{
    // A destroyed instance is turned into null, so callers need only one test.
    qv::Ref<TouchInterface> touches = TouchInterface::S().s_Instance;
    return qv::IsLive(touches.get()) ? touches : nullptr;
}
} // namespace

void FullScreenImage::Awake()
{
    state = kIdle;
    set_enabled(false);
}

void FullScreenImage::Show(int32_t index, float red, float green, float blue, float alpha, float duration)
{
    // Refused while a sequence runs, since a second one would overwrite the colour, duration and
    // index the first still uses.
    if (state != kIdle)
    {
        GameDebug::AssertAndWarnNaming(this, Names::kFullScreenImageBusy);
        return;
    }
    // Checked before input is captured or a fade starts, so a bad index changes nothing. With 3
    // images, 0 to 2 are accepted.
    if (images.IsNull() || index < 0 || index >= images->Length())
    {
        GameDebug::AssertAndWarnNaming(this, Names::kFullScreenImageIndex);
        return;
    }
    fadeColour = TarvoEngine::Color{red, green, blue, alpha};
    fadeDuration = duration;
    if (qv::Ref<TouchInterface> touches = Touches(); !touches.IsNull())
        touches->CaptureInput(qv::MakeDelegate<TouchInterface::Callback, &FullScreenImage::OnTouch>(this));
    Fader()->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &FullScreenImage::OnFadedToColour>(this), false, fadeColour,
                    fadeDuration);
    state = kFadingIn;
    imageIndex = index;
    set_enabled(true);
}

void FullScreenImage::OnFadedToColour()
{
    if (state == kFadingIn)
    {
        // Set as the reveal begins, not when it ends: the picture has to be drawn while the colour
        // clears, and a touch already counts during the reveal.
        state = kShowing;
        Fader()->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &FullScreenImage::OnCleared>(this), false,
                           fadeDuration);
        return;
    }
    if (state != kShowing)
        return;
    Fader()->FadeClear(qv::MakeDelegate<ScreenFader::Callback, &FullScreenImage::OnCleared>(this), false, fadeDuration);
    state = kFadingOut;
    // Raised when the clearing has been started but the state is still kFadingOut, so a handler
    // that calls Show on this object is refused as busy.
    if (HasSubscribers(Finished))
        RaiseEvent(Finished, this);
}

void FullScreenImage::OnTouch(TarvoEngine::Vector2)
{
    if (state == kShowing)
        Fader()->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &FullScreenImage::OnFadedToColour>(this), false,
                        fadeColour, fadeDuration);
}

void FullScreenImage::OnCleared()
{
    // The reveal ends here too, in state kShowing, and must not release the input while the
    // picture is up.
    if (state != kFadingOut)
        return;
    if (qv::Ref<TouchInterface> touches = Touches(); !touches.IsNull())
        touches->ReleaseInput();
    // Idle before disabling, because Abandon does nothing in that state; the input is not released
    // twice.
    state = kIdle;
    set_enabled(false);
}

void FullScreenImage::Abandon()
{
    if (state == kIdle)
        return;
    // Mid-sequence: nothing would ever release the input, and the screen could stay covered.
    state = kIdle;
    if (qv::Ref<TouchInterface> touches = Touches(); !touches.IsNull())
        touches->ReleaseInput();
    // No callback is passed, as the sequence is already over. A late callback of an earlier fade
    // finds kIdle and does nothing.
    if (qv::Ref<ScreenFader> fader = ScreenFader::get_Instance(); qv::IsLive(fader.get()))
        fader->FadeClear(nullptr, false, fadeDuration);
}

void FullScreenImage::OnGUI()
{
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    // One deeper than the fader, so the colour covers the picture: a GuiDepth of 5 gives 6, and no
    // fader gives 1.
    TarvoEngine::GUI::set_depth((qv::IsLive(fader.get()) ? fader->GuiDepth : 0) + 1);
    // OnGUI also runs for input and layout events, which must not draw. The picture disappears on
    // leaving kShowing, at the moment the colour covers it.
    if (TarvoEngine::Event::get_current()->get_type() != TarvoEngine::EventType::Repaint || state != kShowing ||
        images.IsNull() || imageIndex >= images->Length())
        return;
    qv::Ref<TarvoEngine::Texture> picture = images->Data()[imageIndex];
    // An empty slot in the array draws nothing, but the fades and the touch work as usual.
    if (!qv::IsLive(picture.get()))
        return;
    // White leaves the picture untinted, whatever colour was set before.
    TarvoEngine::GUI::set_color(TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    TarvoEngine::GUI::DrawTexture(TarvoEngine::Rect{0.0f, 0.0f, float(TarvoEngine::Screen::get_width()),
                                                    float(TarvoEngine::Screen::get_height())},
                                  picture);
}
} // namespace Game
