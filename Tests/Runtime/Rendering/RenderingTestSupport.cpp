/*
 * Registers the rendering suite's test classes and gives each test its own scene, update manager
 * and transform dispatches. Static initializers queue the class lists; the fixture's constructor
 * then installs its own globals and renews the dispatches. Tests build game objects through
 * MakeObject, which records them, and the destructor tears those down by root before renewing the
 * dispatches again. Message callbacks set up by TestRenderer::InitializeClass feed the visibility
 * counters that tests read.
 */
#include "RenderingTestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
void CountBecameVisible(void* receiver, int, MessageData&)
{
    // The void pointer is read as a Component first and then downcast, so the compiler applies any
    // base offset between the two types.
    ++static_cast<TestRenderer*>(static_cast<Component*>(receiver))->becameVisible;
}

void CountBecameInvisible(void* receiver, int, MessageData&)
{
    ++static_cast<TestRenderer*>(static_cast<Component*>(receiver))->becameInvisible;
}

void RegisterRenderingSuiteClasses()
{
    RegisterRenderingClasses();
    // Base classes come first: Renderer is set up by the call above, and OtherTestRenderer below
    // names TestRenderer as its base.
    RegisterNativeClass({&TypeContainer<TestRenderer>::rtti, TypeOf<Renderer>(), "TestRenderer", "", 990101,
                         sizeof(TestRenderer), &ProduceObjectOfClass<TestRenderer>, false, false,
                         &TestRenderer::InitializeClass, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<OtherTestRenderer>::rtti, TypeOf<TestRenderer>(), "OtherTestRenderer", "",
                         990102, sizeof(OtherTestRenderer), &ProduceObjectOfClass<OtherTestRenderer>, false, false,
                         nullptr, nullptr, nullptr});
    RegisterNativeClass({&TypeContainer<WillRenderObjectComponent>::rtti, TypeOf<Component>(),
                         "WillRenderObjectComponent", "", 990103, sizeof(WillRenderObjectComponent),
                         &ProduceObjectOfClass<WillRenderObjectComponent>, false, false, nullptr, nullptr, nullptr});
}

// The bools exist to run these calls during static initialization, which follows definition order
// within a file: shader, mesh, then rendering classes.
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_MeshClasses = AddSuiteClassList(&RegisterMeshClasses);
const bool s_RenderingClasses = AddSuiteClassList(&RegisterRenderingSuiteClasses);

void RenewTransformDispatches()
{
    // The renderer system has to be registered again because the dispatches it was registered with
    // have just been destroyed.
    DestroyTransformDispatches();
    CreateTransformDispatches();
    RegisterRendererHierarchySystem();
}
} // namespace

void TestRenderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestRenderer>(), kOnBecameVisible, &CountBecameVisible, nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestRenderer>(), kOnBecameInvisible, &CountBecameInvisible,
                                                nullptr);
}

uint32_t WillRenderObjectComponent::GetMessageMask() const
{
    return 1u << kOnWillRenderObject.GetID();
}

RendererTest::RendererTest()
    : m_SceneScope(&SetRenderableScene, &scene, GetRenderableScenePtr()),
      m_ManagerScope(&SetRendererUpdateManager, &manager, GetRendererUpdateManagerPtr())
{
    RenewTransformDispatches();
}

RendererTest::~RendererTest()
{
    // Roots only (found before any is destroyed): children go with them.
    std::vector<GameObject*> roots;
    // Each recorded pointer is dereferenced here, so a test must not destroy an object it got from
    // MakeObject.
    for (GameObject* go : m_Objects)
    {
        Transform* t = go->QueryTransform();
        if (t == nullptr || t->GetParent() == nullptr)
            roots.push_back(go);
    }
    for (GameObject* go : roots)
        DestroyGameObjectTree(go);
    RenewTransformDispatches();
}

GameObject* RendererTest::MakeObject(const char* name, bool active)
{
    GameObject* go = MakeGameObject(name, active);
    m_Objects.push_back(go);
    return go;
}

Renderer* RendererTest::AddRenderer(GameObject* go, const TypeRecord* type)
{
    auto* renderer = static_cast<Renderer*>(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->ResetWithContext();
    go->AddComponentInternal(renderer);
    return renderer;
}

void RendererTest::RegisterDefaultTypes()
{
    // Both types share the same four callbacks and differ only in the type number they are
    // registered under.
    manager.RegisterRendererType(TestRenderer::kType, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
    manager.RegisterRendererType(OtherTestRenderer::kType, &UpdateRendererTransformsJob, &BeginRendererJobData,
                                 &BeginSingleRendererJobData, &EndRendererJobData);
}
