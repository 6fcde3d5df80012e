/*
 * Collects text lines in static storage and draws them with immediate-mode GUI from a component
 * that is created on demand. AddLine fills the list and makes the object if no instance is
 * recorded; OnGUI reads the same list each time it runs, so new lines show without any further
 * call. DrawBoundsLines is independent of both and draws through the engine's debug lines.
 */
#include "Game/UI/DebugLineOverlay.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::DebugLineOverlay, "", "DebugLineOverlay")
{
    t.Method<&DebugLineOverlay::OnGUI>("OnGUI", qv::kMethodAttrPrivate);
}

namespace Game
{
void DebugLineOverlay::AddLine(qv::Ref<System::String> text)
{
    // Returns before the statics are touched, so no overlay object is created outside play.
    if (!TarvoEngine::Application::get_isPlaying())
    {
        TarvoEngine::Debug::Log(text);
        return;
    }
    Statics& s = S();
    // Makes room first: with 21 lines held, index 0 goes and the new line brings the count back to
    // 21.
    if (s.lines->get_Count() >= kMaxLines)
        s.lines->RemoveAt(0);
    s.lines->Add(text);
    if (s.instance.IsNull())
    {
        qv::Ref<TarvoEngine::GameObject> go =
            TarvoEngine::GameObject::Create(GraphRuntimeLiterals::LineOverlayObject());
        s.instance = go->AddComponent<DebugLineOverlay>();
        TarvoEngine::Object::DontDestroyOnLoad(go);
    }
}

void DebugLineOverlay::DrawBoundsLines(TarvoEngine::Bounds bounds)
{
    const TarvoEngine::Vector3 c = bounds.get_center();
    const TarvoEngine::Vector3 e = bounds.get_extents();
    // The corners run a, b, f, d around the outline. A centre of (0, 0, 5) with extents (2, 1, 3)
    // gives a = (-2, -1, 5) and f = (2, 1, 5); the z extent plays no part.
    const TarvoEngine::Vector3 a{c.x - e.x, c.y - e.y, c.z};
    const TarvoEngine::Vector3 b{c.x + e.x, c.y - e.y, c.z};
    const TarvoEngine::Vector3 d{c.x - e.x, c.y + e.y, c.z};
    const TarvoEngine::Vector3 f{c.x + e.x, c.y + e.y, c.z};
    const TarvoEngine::Color red{1, 0, 0, 1};
    TarvoEngine::Debug::DrawLine(a, b, red);
    TarvoEngine::Debug::DrawLine(b, f, red);
    TarvoEngine::Debug::DrawLine(f, d, red);
    TarvoEngine::Debug::DrawLine(d, a, red);
}

void DebugLineOverlay::OnGUI()
{
    // Each line as a layout label without options.
    qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>> lines = S().lines;
    for (int32_t i = 0; i < lines->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::GUIContent> content = TarvoEngine::GUIContent::Temp(lines->get_Item(i));
        qv::Ref<TarvoEngine::GUIStyle> style = TarvoEngine::GUI::get_skin()->get_label();
        TarvoEngine::GUI::Label(TarvoEngine::GUILayoutUtility::GetRect(content, style, nullptr), content, style);
    }
}
} // namespace Game

#include "Game/UI/DebugLineOverlay.api.inc"
