#pragma once
// The text widget: a string drawn with a widget font, wrapped to a line width and a line count,
// optionally masked as a password or shrunk by whole font steps until it fits, with the font's
// colour codes, symbols and shadow or outline. Setters only mark; the processed (wrapped or masked)
// text and its measured size are laid out again on the next read after a change.
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetFont.h"

namespace Game
{
#define GAME_LABEL_WIDGET_FIELDS(F)                                                                                    \
    F(public, qv::Ref<WidgetFont>, font, )                                                                             \
    F(public, qv::Ref<System::String>, text, System::String::Empty())                                                  \
    F(public, int32_t, lineWidth, )                                                                                    \
    F(public, bool, encoding, true)                                                                                    \
    F(public, int32_t, maxLineCount, )                                                                                 \
    F(public, bool, password, )                                                                                        \
    F(public, bool, showLastPasswordChar, )                                                                            \
    F(public, int32_t, effectStyle, )                                                                                  \
    F(public, TarvoEngine::Color, effectColor, (TarvoEngine::Color{0.0f, 0.0f, 0.0f, 1.0f}))                           \
    F(public, int32_t, symbolStyle, 1)                                                                                 \
    F(public, TarvoEngine::Vector2, effectDistance, (TarvoEngine::Vector2{1.0f, 1.0f}))                                \
    F(public, bool, shrinkToFit, )                                                                                     \
    F(public, float, legacyLineWidth, )                                                                                \
    F(public, bool, lineCountUpgraded, true)                                                                           \
    F(private_nonserialized, bool, textChanged, true)                                                                  \
    F(private_nonserialized, qv::Ref<System::String>, processedText, )                                                 \
    F(private_nonserialized, TarvoEngine::Vector3, lastScale, (TarvoEngine::Vector3{1.0f, 1.0f, 1.0f}))                \
    F(private_nonserialized, qv::Ref<System::String>, lastText, System::String::Empty())                               \
    F(private_nonserialized, int32_t, lastLineWidth, )                                                                 \
    F(private_nonserialized, bool, lastEncoding, true)                                                                 \
    F(private_nonserialized, int32_t, lastLineCount, )                                                                 \
    F(private_nonserialized, bool, lastPassword, )                                                                     \
    F(private_nonserialized, bool, lastShowLast, )                                                                     \
    F(private_nonserialized, int32_t, lastEffectStyle, )                                                               \
    F(private_nonserialized, TarvoEngine::Vector2, relativeSize, )                                                     \
    F(private_nonserialized, bool, premultiplied, )
class LabelWidget final : public Widget
{
    QV_CLASS(LabelWidget, Widget)
    QV_FIELDS(LabelWidget, GAME_LABEL_WIDGET_FIELDS)
  public:
    qv::Ref<WidgetFont> GetFont() const { return font; }
    // The widget's material becomes the font's.
    void SetFont(qv::Ref<WidgetFont> value);
    qv::Ref<System::String> GetText() const { return text; }
    // Null stores ""; with shrinkToFit a new text is snapped (and laid out) at once.
    void SetText(qv::Ref<System::String> value);
    int32_t GetLineWidth() const { return lineWidth; }
    void SetLineWidth(int32_t value);
    // The integer layout setting other code sets: the line width.
    void SetIntProperty(int32_t value) { SetLineWidth(value); }
    bool GetEncoding() const { return encoding; }
    void SetEncoding(bool value);
    int32_t GetSymbolStyle() const { return symbolStyle; }
    void SetSymbolStyle(int32_t value);
    bool IsMultiLine() const { return maxLineCount != 1; }
    void SetMultiLine(bool value);
    int32_t GetMaxLineCount() const { return maxLineCount; }
    void SetMaxLineCount(int32_t value);
    bool IsPassword() const { return password; }
    // On: one line, no colour codes.
    void SetPassword(bool value);
    bool GetShowLastPasswordChar() const { return showLastPasswordChar; }
    void SetShowLastPasswordChar(bool value);
    int32_t GetEffectStyle() const { return effectStyle; }
    void SetEffectStyle(int32_t value);
    TarvoEngine::Color GetEffectColor() const { return effectColor; }
    void SetEffectColor(float r, float g, float b, float a);
    TarvoEngine::Vector2 GetEffectDistance() const { return effectDistance; }
    void SetEffectDistance(float x, float y);
    bool GetShrinkToFit() const { return shrinkToFit; }
    void SetShrinkToFit(bool value);
    bool HasChanged();
    void SetChanged(bool value);
    // Laid out again first when the scale or a layout setting changed.
    qv::Ref<System::String> GetProcessedText();

    qv::Ref<TarvoEngine::Material> get_Material() override;
    TarvoEngine::Vector2 get_RelativeSize() override;
    void MarkAsChanged() override;
    void MakePixelPerfect() override;
    void OnStart() override;
    void OnFill(qv::Ref<Vector3List> vertices, qv::Ref<Vector2List> uvs, qv::Ref<Color32List> colors) override;

  private:
    void Mark();
    void LayoutText();
};
#undef GAME_LABEL_WIDGET_FIELDS

// Sets the label's text (or the sprite's name) from the text manager by its key, again on each
// language change ("OnLocalize" from the manager).
#define GAME_LOCALIZE_COMPONENT_FIELDS(F)                                                                              \
    F(public, qv::Ref<System::String>, key, )                                                                          \
    F(public, qv::Ref<System::String>, language, )                                                                     \
    F(private_nonserialized, bool, started, )
class LocalizeComponent final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LocalizeComponent, TarvoEngine::GameBehaviour)
    QV_FIELDS(LocalizeComponent, GAME_LOCALIZE_COMPONENT_FIELDS)
  public:
    // An empty key takes the label's text once; without a text manager the key is the text and
    // the language stays.
    void Localize();
    void Start();
    void OnEnable();
    // Only for another language than the one last set.
    void OnLocalize(qv::Ref<System::Object> manager);
};
#undef GAME_LOCALIZE_COMPONENT_FIELDS
} // namespace Game
