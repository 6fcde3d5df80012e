#pragma once
// The widget scenes' block-font atlas: the white sprite their panels and buttons are drawn with.
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetFont.h"

#include <string>

namespace BlockFontAtlas
{
// Adds "white" (the atlas's second 16x16 cell) to the font's atlas; false with the reason when the
// font or its atlas is missing.
inline bool AddWhiteSprite(Game::WidgetFont* font, std::string& error)
{
    if (font == nullptr || font->spriteAtlas.IsNull())
    {
        error = "the block font is missing";
        return false;
    }
    qv::Ref<Game::AtlasSprite> white = qv::New<Game::AtlasSprite>();
    white->name = System::String::FromUtf8("white");
    white->outerRect = TarvoEngine::Rect{16, 0, 16, 16};
    white->innerRect = TarvoEngine::Rect{16, 0, 16, 16};
    font->spriteAtlas->sprites->Add(white);
    return true;
}
} // namespace BlockFontAtlas
