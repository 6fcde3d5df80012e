/*
 * Start sets up two culling groups on this object's camera, and Update moves their spheres by
 * writing into the arrays the groups were given. State changes come back through two static
 * handlers, which share Report and differ in the group number they log. Apart from that,
 * LateUpdate logs the box's x whenever it has changed. m_Frame counts this script's own updates
 * and drives the motion, while the log lines carry the engine's frame count.
 */
#include "Managed/PlayerCheck/FlareCheck.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

QV_DEFINE_TYPE(PlayerCheck::FlareCheck, "PlayerCheck", "FlareCheck")
{
    t.Method<&FlareCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&FlareCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&FlareCheck::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&FlareCheck::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
// A sphere's state: visible in the top bit, its distance band below.
constexpr int kVisibleBit = 0x80;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void Report(int group, TarvoEngine::CullingGroupEvent e)
{
    // Splits the state into its two parts: 0x81 is logged as visible in band 1, 0x02 as invisible
    // in band 2.
    PrintToConsole("FlareCheck: frame %d group %d sphere %d %s band %d\n",
                   static_cast<int>(TarvoEngine::Time::get_frameCount()), group, static_cast<int>(e.m_Index),
                   (e.m_ThisState & kVisibleBit) != 0 ? "visible" : "invisible", e.m_ThisState & ~kVisibleBit & 0xFF);
}

qv::Ref<qv::Array<float>> Floats(std::initializer_list<float> values)
{
    qv::Ref<qv::Array<float>> array = qv::Array<float>::New(static_cast<int32_t>(values.size()));
    std::copy(values.begin(), values.end(), array->Data());
    return array;
}

// The setters' refusals: each leaves the group as it was, with a warning.
void HandNonFiniteInputs(const qv::Ref<TarvoEngine::CullingGroup>& group)
{
    qv::Ref<qv::Array<TarvoEngine::Vector4>> spheres = qv::Array<TarvoEngine::Vector4>::New(2);
    spheres->Data()[0] = {0.0f, 0.0f, 0.0f, kFlareSphereRadius};
    spheres->Data()[1] = {kNaN, 0.0f, 0.0f, kFlareSphereRadius};
    group->SetBoundingSpheres(spheres);
    group->SetBoundingDistances(Floats({kFlareBandThreshold, kNaN}));
    group->SetDistanceReferencePoint(TarvoEngine::Vector3{0.0f, kNaN, 0.0f});
}
} // namespace

void FlareCheck::Start()
{
    qv::Ref<TarvoEngine::GameObject> box = TarvoEngine::GameObject::Find(QV_STR(u"Flares.Box"));
    if (box == nullptr)
        PrintToConsole("FlareCheck: the box is missing\n");
    else
        m_Box = box->get_transform();
    // NaN is unequal to every number, so the first LateUpdate logs the box wherever it stands.
    m_BoxX = kNaN;
    qv::Ref<TarvoEngine::Camera> camera = GetComponent<TarvoEngine::Camera>();

    m_Group = TarvoEngine::CullingGroup::Create();
    m_Group->onStateChanged = qv::MakeDelegate<TarvoEngine::CullingGroup::StateChanged, &FlareCheck::ReportNear>();
    // Only m_Group gets these values, and it gets them before its real spheres and bands, so the
    // valid setup follows the refused one.
    if (nonFiniteInputs)
        HandNonFiniteInputs(m_Group);
    // Kept in a field because Update goes on writing to this array and makes no further
    // SetBoundingSpheres call.
    m_Spheres = qv::Array<TarvoEngine::Vector4>::New(3);
    m_Spheres->Data()[0] = {0.0f, 0.0f, 0.0f, kFlareSphereRadius};
    m_Spheres->Data()[1] = {0.0f, 0.0f, -20.0f, kFlareSphereRadius};
    m_Spheres->Data()[2] = {0.0f, 0.0f, kFlareSphereStart, kFlareSphereRadius};
    m_Group->SetBoundingSpheres(m_Spheres);
    m_Group->SetBoundingDistances(Floats({kFlareBandThreshold}));
    m_Group->SetDistanceReferenceTransform(get_transform());
    m_Group->set_targetCamera(camera);

    m_FarGroup = TarvoEngine::CullingGroup::Create();
    m_FarGroup->onStateChanged = qv::MakeDelegate<TarvoEngine::CullingGroup::StateChanged, &FlareCheck::ReportFar>();
    m_FarSpheres = qv::Array<TarvoEngine::Vector4>::New(2);
    m_FarSpheres->Data()[0] = {0.0f, 0.0f, kFlareFarStart, kFlareSphereRadius};
    m_FarSpheres->Data()[1] = {1.0f, 0.0f, 25.0f, kFlareSphereRadius};
    m_FarGroup->SetBoundingSpheres(m_FarSpheres);
    m_FarGroup->SetBoundingDistances(Floats({kFlareFarBands[0], kFlareFarBands[1], kFlareFarBands[2]}));
    // The position is read once, here, so this group measures from a fixed point, whereas m_Group
    // was given the transform itself.
    m_FarGroup->SetDistanceReferencePoint(get_transform()->get_position());
    m_FarGroup->set_keepVisibilityBeyondLastBand(false);
    m_FarGroup->set_targetCamera(camera);
}

void FlareCheck::Update()
{
    ++m_Frame;
    // One test stands for both arrays, since Start creates both.
    if (m_Spheres == nullptr)
        return;
    if (m_Frame == kFlareShowFrame)
        m_Spheres->Data()[1] = {-2.0f, -1.0f, 0.0f, kFlareSphereRadius};
    // Worked out from the frame number and not added up step by step, so rounding errors do not
    // pile up. At frame 10 the near sphere is at z = -5 + 0.5 * 10 = 0 and the far one at -8 +
    // 0.75 * 10 = -0.5.
    m_Spheres->Data()[2].z = kFlareSphereStart + kFlareSphereStep * static_cast<float>(m_Frame);
    m_FarSpheres->Data()[0].z = kFlareFarStart + kFlareFarStep * static_cast<float>(m_Frame);
}

// After every script's Update: where the slider left the box for this frame's flare rays.
void FlareCheck::LateUpdate()
{
    if (m_Box == nullptr)
        return;
    const float x = m_Box->get_position().x;
    // The comparison is exact, so a move too small to show in the four printed decimals still
    // gives a line.
    if (x != m_BoxX)
        PrintToConsole("FlareCheck: frame %d box %.4f\n", static_cast<int>(TarvoEngine::Time::get_frameCount()), x);
    m_BoxX = x;
}

void FlareCheck::OnDestroy()
{
    // Either group is null if Start has not run.
    for (const qv::Ref<TarvoEngine::CullingGroup>& group : {m_Group, m_FarGroup})
        if (group != nullptr)
            group->Dispose();
}

// The handler is static and has no instance to tell the groups apart by, so each group has a
// handler of its own that passes on its number.
void FlareCheck::ReportNear(TarvoEngine::CullingGroupEvent e)
{
    Report(0, e);
}

void FlareCheck::ReportFar(TarvoEngine::CullingGroupEvent e)
{
    Report(1, e);
}
} // namespace PlayerCheck
