/*
 * Recomputes scale, reveal timing and line ends from the current view or menu state. The scaling
 * and line components work afresh in each Update and leave the last good result in place when a
 * camera or projection fails. The reveal component sets its timings in Layout, on start and on
 * enabling, and its Update merely restarts the elements. The scale factors and the line's two
 * points are prepared in Start, before the first Update uses them.
 */
#include "Game/Scripts/Scene/ScreenPresentation.h"

#include "Game/Objects/GameDebug.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::ScaleByScreenPosition, "", "ScaleByScreenPosition")
{
    t.Method<&ScaleByScreenPosition::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ScaleByScreenPosition::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::StaggeredReveal, "", "StaggeredReveal")
{
    t.Method<&StaggeredReveal::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&StaggeredReveal::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&StaggeredReveal::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&StaggeredReveal::Layout>("Layout");
}
QV_DEFINE_TYPE(Game::ScreenSpaceLineGlow, "", "ScreenSpaceLineGlow")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Graphics/Screen Space Line Glow");
    t.Method<&ScreenSpaceLineGlow::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&ScreenSpaceLineGlow::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ScreenSpaceLineGlow::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&ScreenSpaceLineGlow::SetVisible>("SetVisible");
}

namespace Game
{
namespace
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Once per component: the fault and the object's name.
void WarnOnce(bool& warned, TarvoEngine::Component& on, const char* text)
{
    // The caller's flag decides which faults count as one. ScreenSpaceLineGlow passes the same
    // flag for a missing camera and for failed projections, so the first of these silences the
    // rest; a missing line has its own flag.
    if (warned)
        return;
    warned = true;
    GameDebug::Warn(System::String::Concat(System::String::FromUtf8(text), on.get_gameObject()->get_name()),
                    on.get_gameObject());
}

// Moves a and b apart along their joining direction (or `fallback` when they coincide) until they
// are `least` apart, each taking half the shortfall.
template <typename V> void PushApart(V& a, V& b, float least, V fallback)
{
    const V gap = a - b;
    const float distance = gap.get_magnitude();
    // Written as a negation so that a NaN distance also returns, leaving the points for the
    // caller's finite check.
    if (!(distance < least))
        return;
    const V direction = distance > 0.0f ? gap * (1.0f / distance) : fallback;
    // The midpoint stays put: points 0.01 apart with a least distance of 0.02 each move 0.005.
    const float half = (least - distance) * 0.5f;
    a = a + direction * half;
    b = b - direction * half;
}
} // namespace

void ScaleByScreenPosition::Start()
{
    // Read before Apply first overwrites the local scale. The products replace the fields, so
    // running this twice would multiply the factors twice.
    const Vector3 authored = get_transform()->get_localScale();
    nearScale = Vector3::Scale(nearScale, authored);
    farScale = Vector3::Scale(farScale, authored);
    Apply();
}

void ScaleByScreenPosition::Apply()
{
    if (!qv::IsLive(viewCamera.get()))
        return;
    qv::Ref<TarvoEngine::Camera> camera = viewCamera->GetComponent<TarvoEngine::Camera>();
    if (!qv::IsLive(camera.get()))
        return WarnOnce(warned, *this, "ScaleByScreenPosition: the view object has no camera: ");
    const float x = camera->WorldToViewportPoint(get_transform()->get_position()).x;
    // Centred, b is the signed distance from the middle of the view. With offsets 0.1 and 0.5, x =
    // 0.8 gives b = 0.3 and t = 0.5, and x = 0.2 gives b = -0.3 and the same t. Uncentred, b is
    // measured from the left edge.
    const float b = centred ? x - 0.5f : x;
    if (!std::isfinite(b))
        return WarnOnce(warned, *this, "ScaleByScreenPosition: the position does not project: ");
    // The left side mirrors the right.
    const float t = b > 0.0f
                        ? Mathf::InverseLerp(innerOffset, outerOffset, Mathf::Clamp(b, innerOffset, outerOffset))
                        : Mathf::InverseLerp(-innerOffset, -outerOffset, Mathf::Clamp(b, -outerOffset, -innerOffset));
    get_transform()->set_localScale(Vector3::Lerp(nearScale, farScale, t));
    if (qv::Ref<Widget> widget = GetComponent<Widget>(); qv::IsLive(widget.get()))
        widget->SetColor(TarvoEngine::Color::Lerp(TarvoEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}, tint, t));
}

void StaggeredReveal::Update()
{
    qv::Ref<WidgetPanel> panel = GetComponent<WidgetPanel>();
    // The comparison is exact: a panel at alpha 0.01 already lets its elements play. While alpha
    // stays 0 they are restarted at every Update, which holds them at their beginning.
    if (!qv::IsLive(panel.get()) || panel->get_Alpha() != 0.0f || elements.IsNull())
        return;
    for (qv::Ref<PanelReveal>& element : *elements)
        if (qv::IsLive(element.get()))
            element->Restart();
}

void StaggeredReveal::Layout()
{
    if (elements.IsNull())
        return;
    // With the default values the first three active elements get delays of 0.4, 0.55 and 0.7; if
    // the second is inactive, the third moves up to 0.55.
    float delay = firstDelay;
    for (qv::Ref<PanelReveal>& element : *elements)
    {
        if (!qv::IsLive(element.get()) || !element->get_gameObject()->get_activeSelf())
            continue;
        element->SetDuration(duration);
        element->SetDelay(delay);
        element->SetEdge(revealSize);
        delay += delayStep;
    }
}

void ScreenSpaceLineGlow::Awake()
{
    if (TarvoEngine::Application::get_isPlaying())
        set_enabled(false);
}

void ScreenSpaceLineGlow::Start()
{
    line = GetComponent<TarvoEngine::LineRenderer>();
    if (!qv::IsLive(line.get()))
        return;
    // UpdateLine writes world positions to indices 0 and 1, so the line needs world space and two
    // points beforehand.
    line->set_useWorldSpace(true);
    line->set_positionCount(2);
}

void ScreenSpaceLineGlow::UpdateLine()
{
    qv::Ref<TarvoEngine::Transform> transform = get_transform();
    const Vector3 centre = transform->get_position();
    const Vector3 up = transform->get_up();
    Vector3 top = centre + up * (length * 0.5f);
    Vector3 bottom = centre - up * (length * 0.5f);
    if (TarvoEngine::Application::get_isPlaying())
    {
        qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
        if (!qv::IsLive(camera.get()))
            return WarnOnce(warnedCamera, *this, "ScreenSpaceLineGlow: no main camera to measure in: ");
        const Vector3 vt = camera->WorldToViewportPoint(top);
        const Vector3 vb = camera->WorldToViewportPoint(bottom);
        if (!Finite(vt) || !Finite(vb))
            return WarnOnce(warnedCamera, *this, "ScreenSpaceLineGlow: the line does not project: ");
        // Both ends return to the world at their mean depth, so the drawn line lies flat to the
        // view: depths 4 and 6 both become 5. This happens even when keepScreenLength is off, and
        // a line tilted towards the camera gets shorter in the world.
        const float depth = (vt.z + vb.z) * 0.5f;
        Vector2 st{vt.x, vt.y};
        Vector2 sb{vb.x, vb.y};
        // Seen exactly end-on the line has no screen direction: it is drawn upright.
        if (keepScreenLength)
            PushApart(st, sb, minScreenLength, Vector2{0.0f, 1.0f});
        top = camera->ViewportToWorldPoint(Vector3{st.x, st.y, depth});
        bottom = camera->ViewportToWorldPoint(Vector3{sb.x, sb.y, depth});
    }
    // Runs after the screen step because it measures the ends that step produced, including any
    // shortening by the shared depth.
    if (keepWorldLength)
        PushApart(top, bottom, minWorldLength, up);
    // Checked again, since converting back from the viewport can itself give values that are not
    // finite.
    if (!Finite(top) || !Finite(bottom))
        return WarnOnce(warnedCamera, *this, "ScreenSpaceLineGlow: the line does not project: ");
    if (!qv::IsLive(line.get()))
        return WarnOnce(warnedLine, *this, "ScreenSpaceLineGlow: no line renderer on ");
    line->SetPosition(0, top);
    line->SetPosition(1, bottom);
}
} // namespace Game
