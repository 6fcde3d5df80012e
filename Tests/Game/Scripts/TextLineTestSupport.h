#pragma once
// The text-line suites' world: the puzzle fixture at 60 frames a second, a HUD whose text box has a
// title and a detail label, and the text-line display (its instance).
#include "Game/Objects/HUD.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>

namespace GameTest
{
class TextLineFixture : public PuzzleFixture
{
  protected:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
        hud = Add<Game::HUD>(Make("HUD"));
        if (Game::HUD::get_Instance().get() != hud.get())
            hud->Awake();
        hud->TextBox = Make("Text Box");
        hud->TextBoxTitle = Add<Game::LabelWidget>(Make("Title"));
        hud->TextBoxTitle->get_transform()->SetParent(hud->TextBox->get_transform());
        hud->TextBoxDetail = Add<Game::LabelWidget>(Make("Detail"));
        hud->TextBoxDetail->get_transform()->SetParent(hud->TextBox->get_transform());
        hud->TextBoxDetailKey = Text("MORE");
        display = Add<Game::ScreenTextDisplay>(Make("Text Line"));
        if (Game::ScreenTextDisplay::get_Instance().get() != display.get())
            display->Awake();
    }
    std::string Title() const { return hud->TextBoxTitle->GetText()->ToUtf8(); }
    // The key the display shows or will show next; "<null>" before any.
    std::string Requested() const
    {
        qv::Ref<System::String> key = display->get_PendingText();
        if (key.IsNull())
            key = display->get_Current();
        return key.IsNull() ? "<null>" : key->ToUtf8();
    }

    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::ScreenTextDisplay> display;
};
} // namespace GameTest
