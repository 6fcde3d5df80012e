/*
 * Builds small scenes of panels and quad widgets on real engine objects and takes them down again.
 * SetUp puts a script mapper in its manager slot and registers the UI shader, so that materials
 * can be made over shaders looked up by name; a test then makes a panel and hangs started widgets
 * below it. The fixture keeps raw pointers to the mapper, shaders and materials it made, and
 * TearDown destroys them after the scene and the delayed destroys are done. The log helpers read
 * the type of a line from its first character.
 */
#include "Tests/Game/UI/WidgetTestSupport.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Material.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <algorithm>

QV_DEFINE_TYPE(GameTest::QuadWidget, "GameTest", "QuadWidget") {}

namespace GameTest
{
// The call count in `fills` lets a test tell a new fill from geometry that was reused. Vertices,
// texture coordinates and colours grow by four per quad and must stay in step.
void QuadWidget::OnFill(qv::Ref<Game::Vector3List> vertices, qv::Ref<Game::Vector2List> uvs,
                        qv::Ref<Game::Color32List> colors)
{
    ++fills;
    // The cast cuts off the fraction, so 0.5 gives 127 and not 128. Channels have to lie in 0 to 1
    // to fit a byte.
    const TarvoEngine::Color32 c{uint8_t(colour.r * 255.0f), uint8_t(colour.g * 255.0f), uint8_t(colour.b * 255.0f),
                                 uint8_t(colour.a * 255.0f)};
    for (int32_t q = 0; q < quads; ++q)
    {
        // The quads cover the same square and differ in z alone: with `quads` at 2 they lie at z 0
        // and 1.
        const float z = float(q);
        // The corners go top left, bottom left, bottom right, top right, and the texture
        // coordinates below follow the same order.
        vertices->Add(TarvoEngine::Vector3{0.0f, 0.0f, z});
        vertices->Add(TarvoEngine::Vector3{0.0f, -1.0f, z});
        vertices->Add(TarvoEngine::Vector3{1.0f, -1.0f, z});
        vertices->Add(TarvoEngine::Vector3{1.0f, 0.0f, z});
        for (TarvoEngine::Vector2 uv : {TarvoEngine::Vector2{0, 1}, TarvoEngine::Vector2{0, 0},
                                        TarvoEngine::Vector2{1, 0}, TarvoEngine::Vector2{1, 1}})
            uvs->Add(uv);
        for (int i = 0; i < 4; ++i)
            colors->Add(c);
    }
}

void WidgetFixture::SetUp()
{
    GameFixture::SetUp();
    m_Mapper =
        static_cast<ScriptMapper*>(Object::Produce(::TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_MapperSlot.emplace(kScriptMapper, m_Mapper);
    m_Clock.emplace();
    AddShader(Game::Names::kWidgetShader);
}

void WidgetFixture::TearDown()
{
    GameFixture::TearDown();
    // The draw calls' objects, then the meshes and materials their OnDestroy let go.
    EndOfFrame();
    EndOfFrame();
    // The slot lets go of the mapper before the mapper is destroyed, so the manager table does not
    // point at a dead object.
    m_MapperSlot.reset();
    m_Clock.reset();
    DestroySingleObject(m_Mapper);
    for (::Material* m : m_Materials)
        if (InstanceIDToObjectNoLoad(m->GetInstanceID()) == m)
            DestroySingleObject(m);
    // Shaders go after the materials that were made over them.
    for (Shader* s : m_Shaders)
        DestroySingleObject(s);
    m_Materials.clear();
    m_Shaders.clear();
}

// Makes a new shader on every call, even for a known name, and records it for TearDown. Callers
// that want to share one must look it up first, as MakeMaterial does.
Shader* WidgetFixture::AddShader(const char* name)
{
    Shader* s = static_cast<Shader*>(Object::Produce(::TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    s->SetName(name);
    m_Mapper->AddShader(s->GetInstanceID(), name);
    m_Shaders.push_back(s);
    return s;
}

qv::Ref<TarvoEngine::Material> WidgetFixture::MakeMaterial(const char* name, const char* shader)
{
    Shader* s = m_Mapper->FindShaderByName(shader);
    if (s == nullptr)
        s = AddShader(shader);
    ::Material* m = ::Material::CreateMaterial(s, 0);
    m->SetName(name);
    m_Materials.push_back(m);
    return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
}

qv::Ref<Game::WidgetPanel> WidgetFixture::MakePanel(const char* name)
{
    qv::Ref<TarvoEngine::GameObject> root = Make("Root");
    qv::Ref<TarvoEngine::GameObject> go = Make(name);
    go->get_transform()->SetParent(root->get_transform(), false);
    return go->AddComponent<Game::WidgetPanel>();
}

// The object gets its layer, parent and scale before the widget is added, and the widget its depth
// and material before Start. As the quads are one unit wide, the scale is their size in pixels.
qv::Ref<QuadWidget> WidgetFixture::AddWidget(qv::Ref<Game::WidgetPanel> panel, qv::Ref<TarvoEngine::Material> material,
                                             int32_t depth, float size)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Widget");
    go->set_layer(panel->GetCachedGameObject()->get_layer());
    go->get_transform()->SetParent(panel->GetCachedTransform(), false);
    go->get_transform()->set_localScale(TarvoEngine::Vector3{size, size, 1.0f});
    qv::Ref<QuadWidget> w = go->AddComponent<QuadWidget>();
    w->set_Depth(depth);
    w->UseMaterial(material);
    w->Start();
    return w;
}

void WidgetFixture::EndOfFrame()
{
    GetDelayedCallManager().Update(0x7fffffff);
}

size_t WidgetFixture::LinesOfType(char type)
{
    return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                [type](const std::string& l) { return !l.empty() && l[0] == type; }));
}

size_t WidgetFixture::Warnings(const char* text)
{
    return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                [text](const std::string& l)
                                { return !l.empty() && l[0] == '2' && l.find(text) != std::string::npos; }));
}
} // namespace GameTest
