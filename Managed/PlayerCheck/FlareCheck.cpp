#include "Managed/PlayerCheck/FlareCheck.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::FlareCheck, "PlayerCheck", "FlareCheck")
{
    t.Method<&FlareCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&FlareCheck::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&FlareCheck::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
// The blocker on the ray to the light at (2, 1.5, 0) from the camera at (0, 0, -10), or far below it.
const TarvoEngine::Vector3 kOnTheRay{1.0f, 0.75f, -5.0f};
const TarvoEngine::Vector3 kAside{0.0f, -50.0f, -5.0f};
// A sphere's state: visible in the top bit, its distance band below.
constexpr int kVisibleBit = 0x80;
} // namespace

void FlareCheck::Start()
{
    qv::Ref<TarvoEngine::GameObject> blocker = TarvoEngine::GameObject::Find(QV_STR(u"Flares.Blocker"));
    if (blocker == nullptr)
    {
        PrintToConsole("FlareCheck: the blocker is missing\n");
        return;
    }
    m_Blocker = blocker->get_transform();
    m_Blocker->set_position(kAside);
    m_Spheres = qv::Array<TarvoEngine::Vector4>::New(3);
    m_Spheres->Data()[0] = {0.0f, 0.0f, 0.0f, kFlareSphereRadius};
    m_Spheres->Data()[1] = {0.0f, 0.0f, -20.0f, kFlareSphereRadius};
    m_Spheres->Data()[2] = {0.0f, 0.0f, kFlareSphereStart, kFlareSphereRadius};
    qv::Ref<qv::Array<float>> bands = qv::Array<float>::New(1);
    bands->Data()[0] = kFlareBandThreshold;
    m_Group = TarvoEngine::CullingGroup::Create();
    m_Group->onStateChanged = qv::MakeDelegate<TarvoEngine::CullingGroup::StateChanged, &FlareCheck::Report>();
    m_Group->SetBoundingSpheres(m_Spheres);
    m_Group->SetBoundingDistances(bands);
    m_Group->SetDistanceReferenceTransform(get_transform());
    m_Group->set_targetCamera(GetComponent<TarvoEngine::Camera>());
}

void FlareCheck::Update()
{
    ++m_Frame;
    if (m_Blocker == nullptr)
        return;
    if (m_Frame == kFlareBlockFrom || m_Frame == kFlareBlockUntil)
    {
        const bool on = m_Frame == kFlareBlockFrom;
        m_Blocker->set_position(on ? kOnTheRay : kAside);
        PrintToConsole("FlareCheck: frame %d blocker %s\n", static_cast<int>(TarvoEngine::Time::get_frameCount()),
                       on ? "on" : "off");
    }
    if (m_Frame == kFlareShowFrame)
        m_Spheres->Data()[1] = {-2.0f, -1.0f, 0.0f, kFlareSphereRadius};
    m_Spheres->Data()[2].z = kFlareSphereStart + kFlareSphereStep * static_cast<float>(m_Frame);
}

void FlareCheck::OnDestroy()
{
    if (m_Group != nullptr)
        m_Group->Dispose();
}

void FlareCheck::Report(TarvoEngine::CullingGroupEvent e)
{
    PrintToConsole("FlareCheck: frame %d sphere %d %s band %d\n", static_cast<int>(TarvoEngine::Time::get_frameCount()),
                   static_cast<int>(e.m_Index), (e.m_ThisState & kVisibleBit) != 0 ? "visible" : "invisible",
                   e.m_ThisState & ~kVisibleBit & 0xFF);
}
} // namespace PlayerCheck
