/*
 * Turns a clock counted in frames into the offset and scale of one texture property. Play rewinds
 * the clock, Update takes a frame number from it and moves it on, and ApplyFrame writes the tile
 * when that number differs from lastFrame. Update compares the two numbers even while playback is
 * stopped, so a frame set from outside is shown as well.
 */
#include "Game/Scripts/Scene/TextureFlipbook.h"

#include "Game/VisualScripting/Runtime/NodeMath.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/FloatToInt.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_TYPE(Game::TextureFlipbook, "", "TextureFlipbook")
{
    t.Method<&TextureFlipbook::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&TextureFlipbook::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&TextureFlipbook::Play>("Play");
    t.Method<&TextureFlipbook::Stop>("Stop");
    t.Method<&TextureFlipbook::ApplyFrame>("ApplyFrame");
}

namespace Game
{
void TextureFlipbook::Start()
{
    if (rows >= 1 && columns >= 1)
        return;
    const std::string text = std::string(Names::kTextureFlipbookBadGrid) + get_gameObject()->get_name()->ToUtf8() +
                             " (" + std::to_string(columns) + " x " + std::to_string(rows) + ")";
    TarvoEngine::Debug::LogError(System::String::FromUtf8(text), this);
    set_enabled(false);
}

void TextureFlipbook::Play(bool clamp)
{
    playing = true;
    time = 0.0f;
    clampToEnd = clamp;
}

void TextureFlipbook::Update()
{
    if (playing)
    {
        // The frame is taken before the clock advances, so the first update after Play shows frame
        // 0 however long that update took.
        frame = qv::FloatToInt32(time);
        time += framesPerSecond * TarvoEngine::Time::get_deltaTime();
        if (clampToEnd)
        {
            // A 4 by 4 grid holds the time at 15, its last tile; a negative rate is held at 0
            // instead.
            const float last = float(NodeMath::WrapSub(NodeMath::WrapMul(columns, rows), 1));
            if (time < 0.0f)
                time = 0.0f;
            if (time > last)
                time = last;
        }
    }
    if (frame != lastFrame)
        ApplyFrame();
}

void TextureFlipbook::ApplyFrame()
{
    // A bad grid was reported at Start; a later call must not divide by it.
    if (rows < 1 || columns < 1)
        return;
    if (!qv::IsLive(material.get()))
        material = get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterial();
    if (!qv::IsLive(material.get()))
        return;
    const float tileWidth = 1.0f / float(columns);
    const float tileHeight = 1.0f / float(rows);
    const int32_t column = NodeMath::Remainder(frame, rows);
    const int32_t row = NodeMath::Divide(NodeMath::WrapNeg(frame), rows);
    // With 4 rows and 4 columns, frame 4 gives column 0 and row -1, so the vertical offset is 0.25
    // * -2 = -0.5. The repeating texture shows that as 0.5, the second row from the top.
    const TarvoEngine::Vector2 offset{float(column) * tileWidth, tileHeight * float(NodeMath::WrapSub(row, 1))};
    material->SetTextureOffset(textureProperty, offset);
    material->SetTextureScale(textureProperty, TarvoEngine::Vector2{tileWidth, tileHeight});
    // Recorded only after a write, so an early return above leaves the numbers different and the
    // next update tries again.
    lastFrame = frame;
}
} // namespace Game
