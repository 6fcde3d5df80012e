#pragma once
// A bitmap widget font for layout tests: nominal size 10 on a 100 x 100 texture, every printable
// character an 8 x 10 box one pixel right of the pen advancing 10, the space advancing 5, "B"
// 9 wide and kerned -1 after "A".
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Tests/Game/UI/Widgets/SpriteTestSupport.h"

namespace GameTest
{
inline qv::Ref<Game::BitmapGlyph> AddGlyph(const qv::Ref<Game::BitmapFont>& data, int32_t code, int32_t x,
                                           int32_t width, int32_t offsetX, int32_t advance)
{
    qv::Ref<Game::BitmapGlyph> g = data->GetGlyph(code, true);
    g->X = x;
    g->Y = 0;
    g->Width = width;
    g->Height = 10;
    g->OffsetX = offsetX;
    g->Advance = advance;
    return g;
}

class FontFixture : public SpriteFixture
{
  protected:
    qv::Ref<Game::WidgetFont> TestFont(const char* name = "Font")
    {
        qv::Ref<Game::WidgetFont> font = Make(name)->AddComponent<Game::WidgetFont>();
        qv::Ref<Game::BitmapFont> data = font->glyphData;
        data->CharSize = 10;
        data->TexWidth = 100;
        data->TexHeight = 100;
        for (int32_t c = 33; c < 127; ++c)
            AddGlyph(data, c, 0, 8, 1, 10);
        AddGlyph(data, ' ', 0, 0, 0, 5);
        AddGlyph(data, 'B', 10, 9, 0, 10)->SetKerning('A', -1);
        font->ownMaterial = MaterialWith(NamedShader(Game::Names::kWidgetShader), Texture(100, 100));
        return font;
    }
};
} // namespace GameTest
