/*
 * Holds a set of small scripts, each of which exercises one engine feature and shows the outcome
 * in the log or in the picture, and the function that registers them and the other check types
 * with one assembly. The scripts work independently of one another. FrameCounter follows the whole
 * run, from a few probes in Start through a count of updates to what it logs on pause and quit.
 * The others act once at Start, from camera callbacks, or on a schedule kept by a frame counter of
 * their own that is raised before it is used.
 */
#include "Managed/PlayerCheck/FrameCounter.h"

#include "Managed/PlayerCheck/BundleStreamCheck.h"
#include "Managed/PlayerCheck/CameraTextureCheck.h"
#include "Managed/PlayerCheck/CanvasCheck.h"
#include "Managed/PlayerCheck/ComponentsCheck.h"
#include "Managed/PlayerCheck/ComputeCheck.h"
#include "Managed/PlayerCheck/FlareCheck.h"
#include "Managed/PlayerCheck/GUICheck.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/PlayerCheck/GraphicCheck.h"
#include "Managed/PlayerCheck/MouseCheck.h"
#include "Managed/PlayerCheck/MovieCheck.h"
#include "Managed/PlayerCheck/NetworkStateCheck.h"
#include "Managed/PlayerCheck/ParticleCheck.h"
#include "Managed/PlayerCheck/Physics2DCheck.h"
#include "Managed/PlayerCheck/Physics2DQueryCheck.h"
#include "Managed/PlayerCheck/ProceduralCheck.h"
#include "Managed/PlayerCheck/RebuildCheck.h"
#include "Managed/PlayerCheck/ReflectionProbeCheck.h"
#include "Managed/PlayerCheck/RenderTextureCheck.h"
#include "Managed/PlayerCheck/ScriptDrawCheck.h"
#include "Managed/PlayerCheck/SoundCheck.h"
#include "Managed/PlayerCheck/StateEntryCheck.h"
#include "Managed/PlayerCheck/TextFieldCheck.h"
#include "Managed/PlayerCheck/TextGeneratorCheck.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Managed/PlayerCheck/UiEventCheck.h"
#include "Managed/PlayerCheck/UiMessageCheck.h"
#include "Managed/PlayerCheck/WebCheck.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>

QV_DEFINE_TYPE(PlayerCheck::FrameCounter, "PlayerCheck", "FrameCounter")
{
    t.Field("updates", &FrameCounter::updates);
    t.Method<&FrameCounter::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&FrameCounter::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&FrameCounter::OnApplicationPause>("OnApplicationPause", qv::kMethodAttrPrivate);
    t.Method<&FrameCounter::OnApplicationFocus>("OnApplicationFocus", qv::kMethodAttrPrivate);
    t.Method<&FrameCounter::OnApplicationQuit>("OnApplicationQuit", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::InvertEffect, "PlayerCheck", "InvertEffect")
{
    t.Method<&InvertEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::HalveEffect, "PlayerCheck", "HalveEffect")
{
    t.Method<&HalveEffect::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::TestCard, "PlayerCheck", "TestCard")
{
    t.Method<&TestCard::OnRenderImage>("OnRenderImage", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::LateCamera, "PlayerCheck", "LateCamera")
{
    t.Method<&LateCamera::Start>("Start", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::QualitySwitch, "PlayerCheck", "QualitySwitch")
{
    t.Method<&QualitySwitch::Update>("Update", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::CaptureCheck, "PlayerCheck", "CaptureCheck")
{
    t.Method<&CaptureCheck::Update>("Update", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::ColliderRays, "PlayerCheck", "ColliderRays")
{
    t.Method<&ColliderRays::Start>("Start", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::PartialClear, "PlayerCheck", "PartialClear")
{
    t.Method<&PartialClear::OnPostRender>("OnPostRender", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(PlayerCheck::InputCheck, "PlayerCheck", "InputCheck")
{
    t.Method<&InputCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&InputCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
// Opens the on-screen keyboard, whose handle Update then polls until the input is done. The active
// state is read straight after the call, so the log shows how the keyboard stood at that moment
// and not in a later frame.
void InputCheck::Start()
{
    m_Keyboard = TarvoEngine::TouchScreenKeyboard::Open(QV_STR(u""), TarvoEngine::TouchScreenKeyboardType::Default);
    PrintToConsole("InputCheck: keyboard open %s\n", m_Keyboard->get_active() ? "and active" : "but inactive");
}

void InputCheck::Update()
{
    ++m_Frame;
    const int32_t count = TarvoEngine::Input::get_touchCount();
    if (count > 0)
    {
        PrintToConsole("InputCheck: frame %d touchCount %d\n", static_cast<int>(m_Frame), static_cast<int>(count));
        // The index is just a place in this frame's list of touches, so the log gives the fingerId
        // beside it to let a finger be followed from frame to frame.
        for (int32_t i = 0; i < count; ++i)
        {
            const TarvoEngine::Touch touch = TarvoEngine::Input::GetTouch(i);
            PrintToConsole("InputCheck: touch %d fingerId %d phase %d\n", static_cast<int>(i),
                           static_cast<int>(touch.get_fingerId()), static_cast<int>(touch.get_phase()));
        }
    }
    // m_Quitting is raised before the quit is asked for, so the text is logged and the request
    // made once even if further updates run. The null test covers an Update without an opened
    // keyboard.
    if (!m_Quitting && !m_Keyboard.IsNull() && m_Keyboard->get_done())
    {
        m_Quitting = true;
        PrintToConsole("InputCheck: keyboard done with text \"%s\"\n", m_Keyboard->get_text()->ToUtf8().c_str());
        TarvoEngine::Application::Quit();
    }
}

// The material is made for the first image and kept in m_Material, so that later images do not
// repeat the shader look-up and the creation. The source is then drawn through it into the
// destination.
void InvertEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                 qv::Ref<TarvoEngine::RenderTexture> destination)
{
    if (m_Material.IsNull())
        m_Material = TarvoEngine::Material::Create(TarvoEngine::Shader::Find(QV_STR(u"PlayerCheck/Invert")));
    TarvoEngine::Graphics::Blit(source, destination, m_Material);
}

// Follows the same path as InvertEffect with another shader and a material of its own, so the two
// effects can be used together without sharing state.
void HalveEffect::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                                qv::Ref<TarvoEngine::RenderTexture> destination)
{
    if (m_Material.IsNull())
        m_Material = TarvoEngine::Material::Create(TarvoEngine::Shader::Find(QV_STR(u"PlayerCheck/Halve")));
    TarvoEngine::Graphics::Blit(source, destination, m_Material);
}

// Draws the image through a material made from the assigned shader. Without a shader the material
// stays null and the source is copied as it is, so the destination is written in both cases.
void TestCard::OnRenderImage(qv::Ref<TarvoEngine::RenderTexture> source,
                             qv::Ref<TarvoEngine::RenderTexture> destination)
{
    if (m_Material.IsNull() && !shader.IsNull())
        m_Material = TarvoEngine::Material::Create(shader);
    ++m_Frames;
    // The count was raised just above, so with a switchFrame of 3 the images counted 1 and 2 are
    // red and those from 3 on are blue. With a switchFrame of 0 the material keeps the colour it
    // was made with.
    if (switchFrame > 0 && !m_Material.IsNull())
        m_Material->set_color(m_Frames < switchFrame ? TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f}
                                                     : TarvoEngine::Color{0.0f, 0.0f, 1.0f, 1.0f});
    if (m_Material.IsNull())
        TarvoEngine::Graphics::Blit(source, destination);
    else
        TarvoEngine::Graphics::Blit(source, destination, m_Material);
}

void LateCamera::Start()
{
    // The camera is created here, on the script's own object, while the scene is already running.
    // Its red clear colour makes its picture easy to tell from others.
    qv::Ref<TarvoEngine::Camera> camera = get_gameObject()->AddComponent<TarvoEngine::Camera>();
    camera->set_clearFlags(TarvoEngine::CameraClearFlags::SolidColor);
    camera->set_backgroundColor(TarvoEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
    PrintToConsole("LateCamera: camera added\n");
}

void QualitySwitch::Update()
{
    ++m_Frame;
    // -1 marks the frames without a switch, because 0 is itself a level. After the first switch
    // the level drops at frame 3, rises at frame 6 and drops again at frame 9, so both directions
    // are covered.
    const int32_t level = m_Frame == 1 ? 5 : m_Frame == 3 ? 0 : m_Frame == 6 ? 5 : m_Frame == 9 ? 0 : -1;
    if (level < 0)
        return;
    TarvoEngine::QualitySettings::SetQualityLevel(level, true);
    // The anti-aliasing value is read back after the switch, so the line shows the setting of the
    // new level.
    PrintToConsole("QualitySwitch: frame %d level %d anti-aliasing %d\n", static_cast<int>(m_Frame),
                   static_cast<int>(level), static_cast<int>(TarvoEngine::QualitySettings::get_antiAliasing()));
}

void CaptureCheck::Update()
{
    ++m_Frame;
    // After the two shots the requests the capture must take or refuse: plain sizes, two in one
    // frame (the second wins), names outside the documents folder, a folder that does not exist, a
    // super-size above the largest.
    static const struct
    {
        int32_t frame;
        const char16_t* name;
        // Handed on unchanged, including 0, -3 and 20: judging the value is left to the capture.
        int32_t superSize;
    } requests[] = {{5, u"shot.png", 0},       {10, u"big.png", 2},    {13, u"one.png", 1},  {14, u"minus.png", -3},
                    {15, u"first.png", 0},     {15, u"second.png", 0}, {16, u"../x.png", 0}, {16, u"", 0},
                    {17, u"missing/x.png", 0}, {18, u"huge.png", 20}};
    // The whole table is walked on every update and a match does not end the loop, because frames
    // 15 and 16 hold two requests each. Requests are made in table order, which is what makes
    // "second.png" the later one at frame 15.
    for (const auto& request : requests)
    {
        if (request.frame != m_Frame)
            continue;
        TarvoEngine::Application::CaptureScreenshot(System::String::FromUtf16(request.name), request.superSize);
        // This line records the request and not its outcome, so it appears for the refused ones as
        // well.
        PrintToConsole("CaptureCheck: frame %d asks for a screenshot at super-size %d\n", static_cast<int>(m_Frame),
                       static_cast<int>(request.superSize));
    }
}

// Sends six rays towards the origin, one from each side of each axis, and logs for each whether it
// hit and where. Together they show whether a collider around the origin can be met from all six
// sides.
void ColliderRays::Start()
{
    const char* const names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f})
        {
            float origin[3] = {0, 0, 0}, direction[3] = {0, 0, 0};
            // Only the component on the current axis is set, the others stay 0. For the y axis and
            // a sign of -1 the origin is (0, -5, 0) and the direction (0, 1, 0). A unit box
            // centred at the origin would be met at distance 5 - 0.5 = 4.5.
            origin[axis] = 5.0f * sign;
            direction[axis] = -sign;
            TarvoEngine::RaycastHit hit{};
            const char* from = sign > 0 ? "+" : "-";
            // hit is read only when the ray reports a hit. The cast gives null when the collider
            // is no BoxCollider, and that decides between the two wordings.
            if (TarvoEngine::Physics::Raycast(TarvoEngine::Vector3{origin[0], origin[1], origin[2]},
                                              TarvoEngine::Vector3{direction[0], direction[1], direction[2]}, hit))
                PrintToConsole("ColliderRays: from %s%s hits %s at (%.2f, %.2f, %.2f), distance %.2f\n", from,
                               names[axis],
                               qv::As<TarvoEngine::BoxCollider>(hit.m_Collider).IsNull() ? "a collider" : "a box",
                               hit.m_Point.x, hit.m_Point.y, hit.m_Point.z, hit.m_Distance);
            else
                PrintToConsole("ColliderRays: from %s%s hits nothing\n", from, names[axis]);
        }
}

void PartialClear::OnPostRender()
{
    // Runs after the camera has rendered, so the green replaces colour that is already drawn. Only
    // the second of the two clear flags is set.
    TarvoEngine::GL::Clear(false, true, TarvoEngine::Color{0.0f, 1.0f, 0.0f, 1.0f});
}

// Runs the probes whose answers do not change during the run: the run count, one ray and the
// shader look-ups. Each logs its result whether it succeeds or not, so a failed probe shows as a
// line and does not keep the next one from running.
void FrameCounter::Start()
{
    PrintToConsole("FrameCounter: Start\n");
    // Where the preferences hold a run count (the preferences check seeds one), each run counts
    // itself there: preferences outlive the process.
    qv::Ref<System::String> runsKey = QV_STR(u"FrameCounter.runs");
    // Without the key nothing is counted and nothing is written, so runs that were not seeded
    // leave the preferences alone.
    if (TarvoEngine::PlayerPrefs::HasKey(runsKey))
    {
        // A stored 0 is logged as run 1 and written back as 1.
        const int32_t run = TarvoEngine::PlayerPrefs::GetInt(runsKey) + 1;
        TarvoEngine::PlayerPrefs::SetInt(runsKey, run);
        // Saved at once, so that the count does not depend on how the process ends.
        TarvoEngine::PlayerPrefs::Save();
        PrintToConsole("FrameCounter: run %d\n", static_cast<int>(run));
    }
    // The scene's unit box sits at the origin: a ray from above shows that the scene's colliders
    // are in the physics scene and that scripts reach them.
    TarvoEngine::RaycastHit hit{};
    // The top face of a unit box at the origin lies at y = 0.5, so a ray starting at y = 5 should
    // log a distance of 4.50.
    if (TarvoEngine::Physics::Raycast(TarvoEngine::Vector3{0, 5, 0}, TarvoEngine::Vector3{0, -1, 0}, hit))
        PrintToConsole("FrameCounter: a ray from above hits a collider at distance %.2f\n", hit.m_Distance);
    else
        PrintToConsole("FrameCounter: a ray from above hits nothing\n");
    // The engine's shaders that every build carries, found by name.
    for (const char16_t* name : {u"Standard", u"Unlit/Color", u"Unlit/Texture", u"Unlit/Transparent"})
    {
        // The name is needed in two forms: as a managed string for the look-up and as UTF-8 for
        // the log.
        qv::Ref<System::String> text = System::String::FromUtf16(name);
        PrintToConsole("FrameCounter: Shader.Find(\"%s\") %s\n", text->ToUtf8().c_str(),
                       TarvoEngine::Shader::Find(text).IsNull() ? "finds nothing" : "finds it");
    }
}

void FrameCounter::Update()
{
    // The pause and quit handlers log this count, which places those events in the run.
    ++updates;
}

// Logs the pause as well as the return from it. Equal update counts in the two lines show that no
// update ran in between.
void FrameCounter::OnApplicationPause(bool paused)
{
    PrintToConsole("FrameCounter: OnApplicationPause(%s) after %d updates\n", paused ? "true" : "false",
                   static_cast<int>(updates));
}

void FrameCounter::OnApplicationFocus(bool focused)
{
    PrintToConsole("FrameCounter: OnApplicationFocus(%s)\n", focused ? "true" : "false");
}

void FrameCounter::OnApplicationQuit()
{
    // Logged before the cube is looked up, because the method returns early in scenes that have
    // none.
    PrintToConsole("FrameCounter: OnApplicationQuit after %d updates\n", static_cast<int>(updates));
    // The animation data's cube: how far its clip has turned it about Y.
    qv::Ref<TarvoEngine::GameObject> cube = TarvoEngine::GameObject::Find(System::String::FromUtf8("PlayerCheck.Cube"));
    if (cube.IsNull())
        return;
    const TarvoEngine::Quaternion q = cube->get_transform()->get_localRotation();
    // For a turn by angle a about Y alone the quaternion has y = sin(a/2) and w = cos(a/2), so
    // twice the atan2 of the two is the angle. With y = w = 0.7071 the atan2 is 45 degrees and the
    // result 90. The result lies between -360 and 360, and a quaternion with both signs flipped,
    // though the same rotation, gives an angle 360 degrees away. A turn about another axis as well
    // would make the number meaningless.
    const double degrees = 2.0 * std::atan2(double(q.y), double(q.w)) * 180.0 / 3.14159265358979323846;
    PrintToConsole("FrameCounter: the cube turned %.1f degrees about Y\n", degrees);
}
} // namespace PlayerCheck

// Gets the assembly by name, creating it if need be, adds the check types to it and returns it.
// The caller gets null when there is no assembly to add to, and then nothing has been registered.
qv::Assembly* RegisterPlayerCheckAssembly()
{
    qv::Assembly* assembly = qv::GetOrCreateAssembly("TarvoPlayerCheck.dll");
    if (assembly == nullptr)
        return nullptr;
    // s_Type is the description that QV_DEFINE_TYPE belongs to. A new check class needs a line in
    // this list besides that definition, and its header among the includes above; without the line
    // the assembly is not given the type.
    qv::RegisterType(assembly, PlayerCheck::FrameCounter::s_Type);
    qv::RegisterType(assembly, PlayerCheck::InvertEffect::s_Type);
    qv::RegisterType(assembly, PlayerCheck::PartialClear::s_Type);
    qv::RegisterType(assembly, PlayerCheck::HalveEffect::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TestCard::s_Type);
    qv::RegisterType(assembly, PlayerCheck::LateCamera::s_Type);
    qv::RegisterType(assembly, PlayerCheck::QualitySwitch::s_Type);
    qv::RegisterType(assembly, PlayerCheck::CaptureCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ColliderRays::s_Type);
    qv::RegisterType(assembly, PlayerCheck::WebCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::StateEntryCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::NetworkStateCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::BundleStreamCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::InputCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TouchPickCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::UiMessageCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ComponentsCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::Physics2DCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::Physics2DQueryCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::CanvasCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::MouseCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GUICheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GUIControlsCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GUILayoutCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TextGeneratorCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TextFieldCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TextFieldLabelCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ParticleCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ParticleExtrasCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GraphInputCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GraphEventReport::s_Type);
    qv::RegisterType(assembly, PlayerCheck::SoundCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::RectRaycaster::s_Type);
    qv::RegisterType(assembly, PlayerCheck::EventLog::s_Type);
    qv::RegisterType(assembly, PlayerCheck::TapEventLog::s_Type);
    qv::RegisterType(assembly, PlayerCheck::RenderTextureCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ComputeCheck::s_Type);
    // The class that holds ComputeCheck's native call is registered as a type of its own, next to
    // the script that calls it.
    qv::RegisterType(assembly, PlayerCheck::ComputeDispatch::s_Type);
    qv::RegisterType(assembly, PlayerCheck::MovieCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ProceduralCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::MoviePlayback::s_Type);
    qv::RegisterType(assembly, PlayerCheck::LayoutLog::s_Type);
    qv::RegisterType(assembly, PlayerCheck::RebuildCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::QuadGraphic::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ClickLog::s_Type);
    qv::RegisterType(assembly, PlayerCheck::FadeOnClick::s_Type);
    qv::RegisterType(assembly, PlayerCheck::GraphicCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::CullLog::s_Type);
    qv::RegisterType(assembly, PlayerCheck::HitThreshold::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ScriptDrawCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::CameraTextureCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::ReflectionProbeCheck::s_Type);
    qv::RegisterType(assembly, PlayerCheck::FlareCheck::s_Type);
    return assembly;
}
