/*
 * Gives camera tests a small world and turns what happens in it into strings. Class lists are
 * handed over during static initialisation; each fixture then installs its own scene and update
 * manager, and its factory methods put components on game objects that the destructor tears down.
 * Message callbacks, render-object calls and the camera pre-render hook append to one shared log,
 * so entries stand in the order they occurred.
 */
#include "CameraTestSupport.h"

#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
// One callback serves four messages and tells them apart by id; an object named "Main" yields
// "Main:OnPreCull". The entry is pushed before the action runs, so whatever the action logs comes
// after it.
void RecordMessage(void* receiver, int messageID, MessageData&)
{
    auto* recorder = static_cast<CameraCallbackRecorder*>(static_cast<Component*>(receiver));
    const char* name = "?";
    for (const MessageDescriptor* m : {&kOnPreCull, &kOnPreRender, &kOnPostRender, &kOnWillRenderObject})
        if (m->messageID == messageID)
            name = m->name;
    CameraEventLog().push_back(std::string(recorder->GetGameObject().GetName()) + ":" + name);
    if (recorder->action)
        recorder->action(name);
}

void RegisterCameraSuiteClasses()
{
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
    RegisterNativeClass({&TypeContainer<CameraTestRenderer>::rtti, TypeOf<Renderer>(), "CameraTestRenderer", "", 990201,
                         sizeof(CameraTestRenderer), &ProduceObjectOfClass<CameraTestRenderer>, false, false, nullptr,
                         nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<CameraCallbackRecorder>::rtti, TypeOf<Component>(), "CameraCallbackRecorder",
                         "", 990202, sizeof(CameraCallbackRecorder), &ProduceObjectOfClass<CameraCallbackRecorder>,
                         false, false, &CameraCallbackRecorder::InitializeClass, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<RenderObjectListener>::rtti, TypeOf<Behaviour>(), "RenderObjectListener", "",
                         990203, sizeof(RenderObjectListener), &ProduceObjectOfClass<RenderObjectListener>, false,
                         false, nullptr, nullptr, nullptr});
}

// The bool exists to run these calls during static initialisation. They go left to right, and &&
// stops at the first that returns false.
const bool s_CameraSuiteClasses =
    AddSuiteClassList(&RegisterShaderRuntimeClasses) && AddSuiteClassList(&RegisterTextureClasses) &&
    AddSuiteClassList(&RegisterMeshClasses) && AddSuiteClassList(&RegisterGraphicsClasses) &&
    AddSuiteClassList(&RegisterCameraSuiteClasses);

// New dispatches need the renderer hierarchy system registered again. The fixture does this at
// both ends, so one test's dispatches do not reach the next.
void RenewTransformDispatches()
{
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
}

void LogRendered(Camera* camera)
{
    CameraEventLog().push_back(camera->GetGameObject().GetName());
}
} // namespace

void CameraCallbackRecorder::InitializeClass()
{
    MessageHandler& h = GetMessageHandler();
    for (const MessageDescriptor* m : {&kOnPreCull, &kOnPreRender, &kOnPostRender, &kOnWillRenderObject})
        h.RegisterMessageCallback(TypeOf<CameraCallbackRecorder>(), *m, &RecordMessage, nullptr);
}

uint32_t CameraCallbackRecorder::GetMessageMask() const
{
    // A single bit at the message's id: an id of 5 would give 32. The shift needs an id below 32.
    return 1u << kOnWillRenderObject.GetID();
}

void RenderObjectListener::CallOnRenderObject()
{
    CameraEventLog().push_back(std::string(GetGameObject().GetName()) + ":OnRenderObject");
    if (action)
        action();
}

RenderObjectListener* CameraTest::AddRenderObjectListener(const char* name)
{
    GameObject* go = MakeObject(name, false);
    auto* listener = static_cast<RenderObjectListener*>(
        Object::Produce(TypeOf<RenderObjectListener>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->AddComponentInternal(listener);
    go->Activate();
    return listener;
}

std::vector<std::string>& CameraEventLog()
{
    // Built on first use and returned by reference, so callers can clear it or swap it out.
    static std::vector<std::string> log;
    return log;
}

// scene and manager are declared ahead of the two scopes, so they exist before their addresses are
// installed and outlive the scopes. The destructor body runs earlier still, while both are in
// place.
CameraTest::CameraTest()
    : m_SceneScope(&SetRenderableScene, &scene, GetRenderableScenePtr()),
      m_ManagerScope(&SetRendererUpdateManager, &manager, GetRendererUpdateManagerPtr())
{
    RenewTransformDispatches();
    manager.RegisterRendererType(CameraTestRenderer::kType, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
    screen.width = 1024;
    screen.height = 768;
    screen.colorSurface = 1;
    CameraEventLog().clear();
}

CameraTest::~CameraTest()
{
    // Roots are gathered before anything is destroyed, because a tree takes its children with it
    // and those may be in m_Objects too. With B under A, only A is listed. An object the test
    // destroyed itself must have gone through ForgetObject, as this loop dereferences every
    // pointer.
    std::vector<GameObject*> roots;
    for (GameObject* go : m_Objects)
    {
        Transform* t = go->QueryTransform();
        if (t == nullptr || t->GetParent() == nullptr)
            roots.push_back(go);
    }
    for (GameObject* go : roots)
        DestroyGameObjectTree(go);
    // Renderers with empty slots that were drawn made the default material.
    DestroySingleObject(GetDefaultMaterial());
    ForgetBuiltinMaterials();
    RenewTransformDispatches();
    CameraEventLog().clear();
}

GameObject* CameraTest::MakeObject(const char* name, bool active)
{
    GameObject* go = MakeGameObject(name, active);
    m_Objects.push_back(go);
    return go;
}

Camera* CameraTest::MakeCamera(const char* name, float depth, bool onScreen)
{
    // Inactive until the camera has its depth, target and game object, so activation sees the
    // finished setup.
    GameObject* go = MakeObject(name, false);
    auto* camera = static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
    camera->ResetDefaults();
    camera->SetDepth(depth);
    if (onScreen)
    {
        RenderSurfaceHandle color = &screen;
        camera->SetTargetBuffers(&color, 1, nullptr);
    }
    go->AddComponentInternal(camera);
    go->Activate();
    return camera;
}

CameraTestRenderer* CameraTest::MakeRenderer(const char* name, const Vector3f& position, bool willRenderObject)
{
    GameObject* go = MakeObject(name, false);
    go->QueryTransform()->SetPosition(position);
    auto* renderer = static_cast<CameraTestRenderer*>(
        Object::Produce(TypeOf<CameraTestRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
    renderer->ResetWithContext();
    // Centre and half-size: the box spans -0.5 to 0.5 on each axis, so with the object at x = 2 it
    // covers 1.5 to 2.5.
    renderer->SetLocalAABB(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    go->AddComponentInternal(renderer);
    if (willRenderObject)
        AddRecorder(*renderer);
    go->Activate();
    return renderer;
}

CameraCallbackRecorder* CameraTest::AddRecorder(Component& component)
{
    auto* recorder = static_cast<CameraCallbackRecorder*>(
        Object::Produce(TypeOf<CameraCallbackRecorder>(), 0, kMemBaseObject, kCreateObjectDefault));
    component.GetGameObject().AddComponentInternal(recorder);
    return recorder;
}

// Offscreen cameras are walked first, so their names lead the list. Recorders on the rendered
// objects write to the same log, so their "name:message" entries would appear among the plain
// names.
std::vector<std::string> RenderOrder(RenderManager& manager)
{
    CameraEventLog().clear();
    GetGlobalCallbacks().cameraPreRender.Register(&LogRendered);
    manager.RenderOffscreenCameras();
    manager.RenderCameras(0);
    GetGlobalCallbacks().cameraPreRender.Unregister(&LogRendered);
    std::vector<std::string> order;
    // The swap hands over the entries without copying and leaves the log empty.
    order.swap(CameraEventLog());
    return order;
}
