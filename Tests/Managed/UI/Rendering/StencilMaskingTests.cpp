#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Managed/UI/Rendering/MaskQueries.h"
#include "Managed/UI/Rendering/MaskableGraphic.h"
#include "Managed/UI/Rendering/RectClipperRegistry.h"
#include "Managed/UI/Rendering/RectClipping.h"
#include "Managed/UI/Rendering/StencilMasking.h"
#include "Platform/Qorvex/Delegate.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Managed/UI/UITestWorld.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace UITest;
using MaterialRef = qv::Ref<TarvoEngine::Material>;
using TarvoEngine::Rect;
using TarvoEngine::Vector2;
using namespace TarvoEngine::UI::StencilValues;

class StencilMaskingFixture : public UIFixture
{
  protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        FindObjectsOfType(::TypeOf<::Material>(), before, false);
    }
    void TearDown() override
    {
        // The masks and graphics give their copies back as their objects go.
        for (MaterialRef m : held)
            StencilMaterialCache::Release(m);
        held.clear();
        UIFixture::TearDown();
        EXPECT_EQ(StencilMaterialCache::EntryCount(), 0) << "a copy outlived its holders";
        // The bases and the copies whose deferred destroy no frame ran.
        std::vector<::Object*> now;
        FindObjectsOfType(::TypeOf<::Material>(), now, false);
        for (::Object* o : now)
            if (std::find(before.begin(), before.end(), o) == before.end())
                DestroySingleObject(o);
        before.clear();
    }
    static void ReleaseAll()
    {
        for (MaterialRef m : held)
            StencilMaterialCache::Release(m);
        held.clear();
    }
    // A copy of the canvas material that carries the stencil properties (and, unless told not to,
    // the alpha-clip toggle).
    static MaterialRef StencilBase(bool withStencil = true)
    {
        MaterialRef m = TarvoEngine::Material::Create(Graphic::GetDefaultGraphicMaterial());
        m->set_name(Text("base"));
        if (withStencil)
            for (const char16_t* p :
                 {Literals::kStencilRefProperty, Literals::kStencilOpProperty, Literals::kStencilCompProperty,
                  Literals::kStencilReadMaskProperty, Literals::kStencilWriteMaskProperty, Literals::kColorMaskProperty,
                  Literals::kAlphaClipProperty})
                m->SetInt(System::String::FromUtf16(p), 0);
        return m;
    }
    static int Prop(MaterialRef m, const char16_t* name) { return int(m->GetFloat(System::String::FromUtf16(name))); }
    ObjectRef MakeCanvas(const char* name)
    {
        ObjectRef go = Make(name);
        go->AddComponent<TarvoEngine::RectTransform>()->set_sizeDelta(Vector2{1000, 1000});
        go->AddComponent<TarvoEngine::Canvas>();
        return go;
    }
    ObjectRef MakeRect(const char* name, ObjectRef parent, float x, float y, float w, float h)
    {
        ObjectRef go = Make(name, parent);
        qv::Ref<TarvoEngine::RectTransform> rt = go->AddComponent<TarvoEngine::RectTransform>();
        rt->set_sizeDelta(Vector2{w, h});
        rt->set_anchoredPosition(Vector2{x, y});
        return go;
    }
    qv::Ref<TestMaskable> MakeMaskable(const char* name, ObjectRef parent, float x = 0, float y = 0, float w = 10,
                                       float h = 10)
    {
        ObjectRef go = MakeRect(name, parent, x, y, w, h);
        go->AddComponent<TarvoEngine::CanvasRenderer>();
        return go->AddComponent<TestMaskable>();
    }
    // A maskable graphic with a mask on its object.
    qv::Ref<Mask> MakeMask(const char* name, ObjectRef parent)
    {
        qv::Ref<TestMaskable> graphic = MakeMaskable(name, parent, 0, 0, 100, 100);
        return graphic->get_gameObject()->AddComponent<Mask>();
    }
    static ::CanvasRenderer& NativeRenderer(qv::Ref<Graphic> graphic)
    {
        return *static_cast<::CanvasRenderer*>(GetCachedNativePointer(graphic->GetCanvasRenderer().get()));
    }
    static inline std::vector<MaterialRef> held;
    std::vector<::Object*> before;
};

// The cache's keys, sharing and counts, and its refusal of a material without the properties.
TEST_F(StencilMaskingFixture, CacheSharesCopiesByKeyAndCountsHolders)
{
    MaterialRef base = StencilBase();
    // Reference 0 drawing every colour is the base itself; drawing none needs a copy.
    EXPECT_EQ(StencilMaterialCache::Acquire(base, 0, kKeep, kAlways, kAllColours).get(), base.get());
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);
    MaterialRef silent = StencilMaterialCache::Acquire(base, 0, kKeep, kAlways, 0);
    EXPECT_NE(silent.get(), base.get());
    EXPECT_EQ(Prop(silent, Literals::kColorMaskProperty), 0);
    StencilMaterialCache::Release(silent);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);

    // One key twice: one copy, its state set; two releases destroy it, a third is ignored.
    MaterialRef a = StencilMaterialCache::Acquire(base, 3, kReplace, kEqual, kAllColours, 1, 3);
    MaterialRef b = StencilMaterialCache::Acquire(base, 3, kReplace, kEqual, kAllColours, 1, 3);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 1);
    EXPECT_EQ(Prop(a, Literals::kStencilRefProperty), 3);
    EXPECT_EQ(Prop(a, Literals::kStencilOpProperty), kReplace);
    EXPECT_EQ(Prop(a, Literals::kStencilCompProperty), kEqual);
    EXPECT_EQ(Prop(a, Literals::kStencilReadMaskProperty), 1);
    EXPECT_EQ(Prop(a, Literals::kStencilWriteMaskProperty), 3);
    // A replacing write clips transparent pixels; the name tells the state and the base.
    EXPECT_NE(a->get_name()->ToUtf8().find("alphaclip:True (base)"), std::string::npos) << a->get_name()->ToUtf8();
    StencilMaterialCache::Release(a);
    EXPECT_TRUE(a->IsNativeObjectAlive());
    StencilMaterialCache::Release(b);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);
    StencilMaterialCache::Release(b);
    StencilMaterialCache::Release(nullptr);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);

    // Keys that differ only in a mask are two copies.
    MaterialRef r1 = StencilMaterialCache::Acquire(base, 1, kKeep, kEqual, kAllColours, 1, 0);
    MaterialRef r3 = StencilMaterialCache::Acquire(base, 1, kKeep, kEqual, kAllColours, 3, 0);
    EXPECT_NE(r1.get(), r3.get());
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 2);
    EXPECT_NE(r1->get_name()->ToUtf8().find("alphaclip:False"), std::string::npos) << r1->get_name()->ToUtf8();
    held = {r1, r3};
    ReleaseAll();

    // Without the properties: one warning naming the material, the base, nothing cached.
    MaterialRef plain = StencilBase(false);
    LogLines().clear();
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, kReplace, kAlways, kAllColours).get(), plain.get());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("base"), std::string::npos) << LogLines()[0];
    EXPECT_EQ(LogContexts()[0], plain.get());
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);
    EXPECT_EQ(StencilMaterialCache::Acquire(nullptr, 1, kReplace, kAlways, kAllColours).get(), nullptr);
}

// Nested masks write and test one more bit each; the eighth still masks, a ninth logs and does
// not; a hidden mask graphic still writes the stencil but no colour; elements below test every bit.
TEST_F(StencilMaskingFixture, NestedMasksWriteOneBitEachUpToEight)
{
    ObjectRef canvas = MakeCanvas("canvas");
    std::vector<qv::Ref<Mask>> masks;
    ObjectRef parent = canvas;
    for (int i = 0; i < 9; ++i)
    {
        masks.push_back(MakeMask(("m" + std::to_string(i)).c_str(), parent));
        parent = masks.back()->get_gameObject();
    }
    MaterialRef base = StencilBase();
    struct Case
    {
        int depth;
        int writeRef, writeRead, writeWrite, restoreRef, restoreOp;
    };
    const Case cases[] = {
        {0, 1, 255, 255, 1, kZero},
        {1, 3, 1, 3, 1, kReplace},
        {2, 7, 3, 7, 3, kReplace},
        {7, 255, 127, 255, 127, kReplace},
    };
    for (const Case& c : cases)
    {
        qv::Ref<Mask> mask = masks[size_t(c.depth)];
        MaterialRef write = mask->ModifyRenderMaterial(base);
        ASSERT_NE(write.get(), base.get()) << c.depth;
        EXPECT_EQ(Prop(write, Literals::kStencilRefProperty), c.writeRef) << c.depth;
        EXPECT_EQ(Prop(write, Literals::kStencilReadMaskProperty), c.writeRead) << c.depth;
        EXPECT_EQ(Prop(write, Literals::kStencilWriteMaskProperty), c.writeWrite) << c.depth;
        EXPECT_EQ(Prop(write, Literals::kColorMaskProperty), kAllColours) << c.depth;
        ::CanvasRenderer& renderer = NativeRenderer(mask->get_maskGraphic());
        ASSERT_EQ(renderer.GetPopMaterialCount(), 1) << c.depth;
        EXPECT_TRUE(renderer.GetHasPopInstruction()) << c.depth;
    }
    // Asking again with the same state keeps the same copies.
    const int32_t entries = StencilMaterialCache::EntryCount();
    masks[1]->ModifyRenderMaterial(base);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), entries);

    LogLines().clear();
    EXPECT_EQ(masks[8]->ModifyRenderMaterial(base).get(), base.get());
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(LogContexts()[0], masks[8]->get_gameObject().get());

    // Not rendered, still written.
    masks[0]->set_renderMaskGraphic(false);
    MaterialRef hidden = masks[0]->ModifyRenderMaterial(base);
    EXPECT_EQ(Prop(hidden, Literals::kStencilRefProperty), 1);
    EXPECT_EQ(Prop(hidden, Literals::kColorMaskProperty), 0);

    // Below three masks: reference and read mask 7, nothing written; the graphic's own mask is not
    // counted.
    qv::Ref<TestMaskable> below = MakeMaskable("below", masks[2]->get_gameObject());
    MaterialRef tested = below->ModifyRenderMaterial(base);
    EXPECT_EQ(below->StencilDepth(), 3);
    EXPECT_EQ(Prop(tested, Literals::kStencilRefProperty), 7);
    EXPECT_EQ(Prop(tested, Literals::kStencilReadMaskProperty), 7);
    EXPECT_EQ(Prop(tested, Literals::kStencilWriteMaskProperty), 0);
    EXPECT_EQ(Prop(tested, Literals::kStencilCompProperty), kEqual);

    // Disabling gives back both copies; masks with nothing left write nothing more.
    for (auto it = masks.rbegin(); it != masks.rend(); ++it)
        (*it)->set_enabled(false);
    below->set_enabled(false);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 0);
    EXPECT_EQ(NativeRenderer(masks[0]->get_maskGraphic()).GetPopMaterialCount(), 0);
}

// The depth counts one masking mask per object above the element (not its own), to the sorting
// root; a mask's change reaches the elements below; accepting no masking gives depth 0.
TEST_F(StencilMaskingFixture, MaskableDepthOwnMaskAndAcceptsMasking)
{
    EXPECT_EQ(MaskQueries::FindSortingRootCanvas(Make("loose")->get_transform()).get(), nullptr);
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<Mask> outer = MakeMask("outer", canvas);
    // Two masks on one object count once.
    qv::Ref<Mask> second = outer->get_gameObject()->AddComponent<Mask>();
    qv::Ref<Mask> own = MakeMask("own", outer->get_gameObject());
    qv::Ref<TestMaskable> graphic = own->get_gameObject()->GetComponent<TestMaskable>();
    qv::Ref<TestMaskable> child = MakeMaskable("child", own->get_gameObject());
    EXPECT_EQ(MaskQueries::FindSortingRootCanvas(child->get_transform()).get(), canvas->get_transform().get());
    EXPECT_EQ(MaskQueries::CountStencilDepth(child->get_transform(), canvas->get_transform()), 2);
    EXPECT_EQ(MaskQueries::CountStencilDepth(canvas->get_transform(), canvas->get_transform()), 0);

    MaterialRef base = StencilBase();
    // The element that carries an active mask renders with what it was given.
    EXPECT_EQ(graphic->ModifyRenderMaterial(base).get(), base.get());
    EXPECT_EQ(graphic->StencilDepth(), 1);
    own->set_enabled(false);
    EXPECT_NE(graphic->ModifyRenderMaterial(base).get(), base.get());
    own->set_enabled(true);

    // A mask switched off tells the elements below: the next query counts again.
    child->ModifyRenderMaterial(base);
    EXPECT_EQ(child->StencilDepth(), 2);
    outer->set_enabled(false);
    child->ModifyRenderMaterial(base);
    EXPECT_EQ(child->StencilDepth(), 2) << "the second mask on the outer object still masks";
    second->set_enabled(false);
    child->ModifyRenderMaterial(base);
    EXPECT_EQ(child->StencilDepth(), 1);

    // Not accepting masking: depth 0 and the material it was given; setting the same value again
    // marks nothing.
    child->set_acceptsMasking(false);
    EXPECT_EQ(child->ModifyRenderMaterial(base).get(), base.get());
    EXPECT_EQ(child->StencilDepth(), 0);
    int32_t marks = 0;
    child->AddMaterialDirtyListener(qv::MakeDelegateFromLambda<DirtyCallback>([&marks] { ++marks; }));
    child->set_acceptsMasking(false);
    EXPECT_EQ(marks, 0);
}

// Depths past 31 bits stay defined: the reference is every one of 31 bits.
TEST_F(StencilMaskingFixture, DeepStencilDepthIsClamped)
{
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<TestMaskable> graphic = MakeMaskable("deep", canvas);
    MaterialRef base = StencilBase();
    for (int32_t depth : {31, 32, 40})
    {
        graphic->SetStencilDepthForTest(depth);
        MaterialRef m = graphic->ModifyRenderMaterial(base);
        EXPECT_EQ(m->GetFloat(System::String::FromUtf16(Literals::kStencilRefProperty)), float(0x7fffffff)) << depth;
    }
    graphic->set_enabled(false);
    EXPECT_EQ(graphic->HeldStencilMaterial().get(), nullptr);
}

// The stencil-testing copy for a depth, as mesh drawers below masks that are not graphics take it:
// the base itself (nothing cached) for no depth, else the copy a graphic at that depth shares.
TEST_F(StencilMaskingFixture, StencilTestMaterialForADepth)
{
    MaterialRef base = StencilBase();
    for (int32_t depth : {-1, 0})
    {
        EXPECT_EQ(MaskableGraphic::AcquireStencilTestMaterial(base, depth).get(), base.get()) << depth;
        EXPECT_EQ(StencilMaterialCache::EntryCount(), 0) << depth;
    }
    ObjectRef canvas = MakeCanvas("canvas");
    qv::Ref<TestMaskable> graphic = MakeMaskable("graphic", canvas);
    const struct
    {
        int32_t depth, bits;
    } cases[] = {{1, 1}, {3, 7}, {40, 0x7fffffff}};
    for (const auto& c : cases)
    {
        MaterialRef m = MaskableGraphic::AcquireStencilTestMaterial(base, c.depth);
        held.push_back(m);
        EXPECT_NE(m.get(), base.get()) << c.depth;
        EXPECT_EQ(Prop(m, Literals::kStencilCompProperty), kEqual) << c.depth;
        EXPECT_EQ(Prop(m, Literals::kStencilOpProperty), kKeep) << c.depth;
        EXPECT_EQ(Prop(m, Literals::kStencilWriteMaskProperty), 0) << c.depth;
        EXPECT_EQ(m->GetFloat(System::String::FromUtf16(Literals::kStencilRefProperty)), float(c.bits)) << c.depth;
        EXPECT_EQ(m->GetFloat(System::String::FromUtf16(Literals::kStencilReadMaskProperty)), float(c.bits)) << c.depth;
        graphic->SetStencilDepthForTest(c.depth);
        EXPECT_EQ(graphic->ModifyRenderMaterial(base).get(), m.get()) << "not shared at depth " << c.depth;
    }
    graphic->set_enabled(false);
    EXPECT_EQ(StencilMaterialCache::EntryCount(), 3) << "the helper's holds outlived the graphic's";
}

// A maskable graphic under a rect mask: registered and clipped through the mask's pass, culled
// wholly outside (one cull event per change), and let go and un-culled when it stops accepting.
TEST_F(StencilMaskingFixture, MaskableGraphicUnderARectMask)
{
    ObjectRef canvas = MakeCanvas("canvas");
    ObjectRef maskObject = MakeRect("mask", canvas, 0, 0, 100, 100);
    qv::Ref<RectMask2D> mask = maskObject->AddComponent<RectMask2D>();
    qv::Ref<TestMaskable> inside = MakeMaskable("inside", maskObject, 0, 0, 20, 20);
    qv::Ref<TestMaskable> outside = MakeMaskable("outside", maskObject, 300, 0, 20, 20);
    std::vector<bool> culls;
    outside->get_onCullChanged()->AddListener(
        qv::MakeDelegateFromLambda<CullChangedEvent::Action>([&culls](bool c) { culls.push_back(c); }));
    EXPECT_EQ(mask->ClipTargetCount(), 2);
    EXPECT_EQ(inside->ClipParent().get(), mask.get());
    RectClipperRegistry::Instance()->CullAll();
    EXPECT_FALSE(inside->GetCanvasRenderer()->get_cull());
    EXPECT_TRUE(outside->GetCanvasRenderer()->get_cull());
    EXPECT_EQ(culls, std::vector<bool>{true});
    outside->ApplyCullState(true);
    EXPECT_EQ(culls, std::vector<bool>{true});
    // An invalid rectangle always culls.
    inside->CullToClipRect(Rect{-50, -50, 100, 100}, false);
    EXPECT_TRUE(inside->GetCanvasRenderer()->get_cull());

    outside->set_acceptsMasking(false);
    outside->RefreshClipping();
    EXPECT_EQ(outside->ClipParent().get(), nullptr);
    EXPECT_FALSE(outside->GetCanvasRenderer()->get_cull());
    EXPECT_EQ(culls, (std::vector<bool>{true, false}));
    EXPECT_EQ(mask->ClipTargetCount(), 1);
    // Disabling the mask lets the rest go.
    mask->set_enabled(false);
    EXPECT_EQ(inside->ClipParent().get(), nullptr);
    EXPECT_EQ(mask->ClipTargetCount(), 0);
}
