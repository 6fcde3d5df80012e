/*
 * Reveals a label's text by giving the label ever longer prefixes of a string cached on the first
 * Update. Prepare finds the label and fills that string; Update then holds each step back until
 * nextCharTime and destroys the component at the end of the text.
 */
#include "Game/UI/Widgets/LabelTypewriter.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::LabelTypewriter, "", "LabelTypewriter")
{
    t.Method<&LabelTypewriter::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
bool EndsASentence(char16_t c)
{
    return c == u'.' || c == u'\n' || c == u'!' || c == u'?';
}
} // namespace

bool LabelTypewriter::Prepare()
{
    label = get_gameObject()->GetComponent<LabelWidget>();
    if (!qv::IsLive(label.get()))
    {
        GameDebug::Warn(System::String::Concat(GraphRuntimeLiterals::TypewriterNoLabel(),
                                               SceneUtil::GetHierarchyName(get_gameObject())),
                        this);
        return false;
    }
    // These two settings match the false and 0 given to WrapLines, so text is drawn by the rules
    // it was wrapped with.
    label->SetEncoding(false);
    label->SetSymbolStyle(0);
    fullText = label->GetText();
    qv::Ref<WidgetFont> font = label->GetFont();
    const float scaleX = label->get_transform()->get_localScale().x;
    // A zero or broken scale gives no width to wrap to: the text is kept as it is.
    if (qv::IsLive(font.get()) && std::isfinite(scaleX) && scaleX != 0.0f)
        fullText = font->WrapLines(fullText, float(label->GetLineWidth()) / scaleX, label->GetMaxLineCount(), false, 0);
    // Update reads the length without a null check.
    if (fullText.IsNull())
        fullText = System::String::Empty();
    return true;
}

void LabelTypewriter::Update()
{
    // A set label doubles as the sign that preparation is done.
    if (label.IsNull() && !Prepare())
    {
        TarvoEngine::Object::Destroy(this);
        return;
    }
    if (shownCount >= fullText->Length())
    {
        TarvoEngine::Object::Destroy(this);
        return;
    }
    const float now = TarvoEngine::Time::get_time();
    // At most one character appears per update, so a low frame rate slows the typing.
    if (now < nextCharTime)
        return;
    if (charsPerSecond < 1)
        charsPerSecond = 1;
    // 40 characters a second give 0.025 s, or 0.1 s after a sentence end.
    float delay = 1.0f / float(charsPerSecond);
    if (EndsASentence((*fullText)[shownCount]))
        delay *= 4.0f;
    nextCharTime = now + delay;
    ++shownCount;
    label->SetText(fullText->Substring(0, shownCount));
}
} // namespace Game
