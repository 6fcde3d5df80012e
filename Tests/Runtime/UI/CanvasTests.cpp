// The canvas hierarchy: parents and lists, the top-level order, setters and the stored form.
#include "Runtime/Objects/GameObjectUtility.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using CanvasHierarchy = UITest;

// Searches the parent's own list, so a test can check that record apart from the child's parent
// pointer. The two have to agree after each move.
bool IsChildOf(Canvas* parent, Canvas* child)
{
    const dynamic_array<Canvas*>& c = parent->GetChildren();
    return std::find(c.begin(), c.end(), child) != c.end();
}

TEST_F(CanvasHierarchy, ACanvasUnderADisabledCanvasTakesTheNextEnabledOneAndMovesOnTheBroadcasts)
{
    Canvas* top = MakeCanvas("Top");
    GameObject* middleObject = MakeObject("Middle", &top->GetGameObject());
    Canvas* middle = Add<Canvas>(middleObject);
    // Disabled before the object is activated, so the middle canvas is already out of the chain
    // when the lower one is made and looks for its parent.
    middle->SetEnabled(false);
    middleObject->Activate();
    Canvas* lower = MakeCanvas("Lower", middleObject);

    // The search upward passes over the disabled canvas and reaches the top one, and that canvas
    // also lists the lower one. The lower canvas therefore does not count as a root, and the
    // top-level list holds one entry.
    EXPECT_EQ(top, lower->GetParentCanvas());
    EXPECT_TRUE(IsChildOf(top, lower));
    EXPECT_EQ(std::vector<Canvas*>{top}, TopLevel());

    middle->SetEnabled(true);
    EXPECT_EQ(top, middle->GetParentCanvas());
    EXPECT_EQ(middle, lower->GetParentCanvas()) << "enabling broadcasts to the canvases below";
    EXPECT_TRUE(IsChildOf(middle, lower));
    EXPECT_FALSE(IsChildOf(top, lower));
    EXPECT_EQ(&top->GetRootCanvas(), &lower->GetRootCanvas());

    middle->SetEnabled(false);
    // The disabled canvas gives up its parent although its transform still sits below the top
    // canvas. Canvas parents follow the enabled state as well as the transform tree.
    EXPECT_EQ(nullptr, middle->GetParentCanvas());
    EXPECT_TRUE(middle->IsDisabledMarked());
    EXPECT_EQ(top, lower->GetParentCanvas()) << "disabling reparents the lower canvas on the broadcast";
    EXPECT_TRUE(IsChildOf(top, lower));
    EXPECT_FALSE(IsChildOf(top, middle));
    EXPECT_EQ(std::vector<Canvas*>{top}, TopLevel());
}

TEST_F(CanvasHierarchy, MovingUnderAnotherCanvasAndOverrideSortingChangeTheLists)
{
    Canvas* a = MakeCanvas("A");
    Canvas* b = MakeCanvas("B");
    EXPECT_EQ((std::vector<Canvas*>{a, b}), TopLevel());

    // Only the transform is moved. The canvas parent, the child list and the top-level list all
    // have to follow from that one call.
    b->GetTransform().SetParent(&a->GetTransform(), 0);
    EXPECT_EQ(a, b->GetParentCanvas());
    EXPECT_TRUE(IsChildOf(a, b));
    EXPECT_EQ(std::vector<Canvas*>{a}, TopLevel());
    EXPECT_EQ(1, Manager().GetRenderOrder(*b)) << "a nested canvas's order is the top-level count";

    // Overriding the sorting takes the nested canvas out of its parent's list and puts it among
    // the top-level ones, while its transform stays where it is.
    b->SetOverrideSorting(true);
    EXPECT_FALSE(IsChildOf(a, b));
    EXPECT_EQ((std::vector<Canvas*>{a, b}), TopLevel());
    // The canvas now stands second in the top-level list, at index 1. That equals the count of 1
    // expected while it was nested, so only the list checks tell the two states apart.
    EXPECT_EQ(1, Manager().GetRenderOrder(*b));
    b->SetOverrideSorting(false);
    EXPECT_TRUE(IsChildOf(a, b));
    EXPECT_EQ(std::vector<Canvas*>{a}, TopLevel());

    a->SetOverrideSorting(true);
    EXPECT_FALSE(a->GetOverrideSorting()) << "ignored on a root";

    // Without a parent transform the canvas is a root again and joins the list behind the other
    // one, whose order is equal.
    b->GetTransform().SetParent(nullptr, 0);
    EXPECT_EQ(nullptr, b->GetParentCanvas());
    EXPECT_FALSE(IsChildOf(a, b));
    EXPECT_EQ((std::vector<Canvas*>{a, b}), TopLevel());
}

TEST_F(CanvasHierarchy, EqualOverlayOrdersKeepInsertionOrderUntilAFullSortOrdersThemByInstanceID)
{
    // Both objects stay inactive while their canvases are set up, because activation is what puts
    // a canvas in the list and the test has to choose which goes first.
    GameObject* oneObject = MakeObject("One");
    Canvas* one = Add<Canvas>(oneObject);
    one->SetRenderMode(kCanvasOverlay);
    GameObject* otherObject = MakeObject("Other");
    Canvas* other = Add<Canvas>(otherObject);
    other->SetRenderMode(kCanvasOverlay);
    // The test does not assume that IDs grow with creation. It compares them and names the
    // canvases by the result, so the insertion below runs against the ID order either way.
    Canvas* first = one->GetInstanceID() < other->GetInstanceID() ? one : other;
    Canvas* second = first == one ? other : one;

    // Inserted against their instance-ID order.
    second->GetGameObject().Activate();
    first->GetGameObject().Activate();
    EXPECT_EQ((std::vector<Canvas*>{second, first}), TopLevel()) << "equal orders keep insertion order";

    Canvas* high = MakeCanvas("High");
    // This canvas is already in the list, so the setter has to move it. A canvas set up before
    // activation is placed by the insertion instead.
    high->SetSortingOrder(5);
    Canvas* low = MakeCanvas("Low");
    low->SetSortingOrder(-3);
    // The order -3 comes first and 5 last. Between them the two equal canvases have swapped places
    // compared with the check above.
    EXPECT_EQ((std::vector<Canvas*>{low, first, second, high}), TopLevel())
        << "the setter sorts the overlay list; the sort orders equal orders by instance ID";
}

TEST_F(CanvasHierarchy, InsertionGoesBeforeTheFirstGreaterOrderAndOtherModesAppend)
{
    Canvas* five = MakeCanvas("Five");
    five->SetSortingOrder(5);
    Canvas* world = MakeCanvas("World", nullptr, kCanvasWorld);
    GameObject* go = MakeObject("Two");
    Canvas* two = Add<Canvas>(go);
    two->SetRenderMode(kCanvasOverlay);
    // Set while the object is inactive, so activation inserts the canvas with order 2 already in
    // place. Setting it afterwards would sort the list and hide what the insertion does.
    two->SetSortingOrder(2);
    go->Activate();
    // Order 2 goes in front of order 5, the first greater one. The world canvas was appended and
    // stays last.
    EXPECT_EQ((std::vector<Canvas*>{two, five, world}), TopLevel());
    // A full sort must leave the list as it is, which shows that the insertion and the sort agree
    // on the order.
    Manager().SortTopLevel();
    EXPECT_EQ((std::vector<Canvas*>{two, five, world}), TopLevel()) << "overlay first, then world";
}

TEST_F(CanvasHierarchy, ACameraRootWithoutACameraSortsAmongTheOverlays)
{
    Canvas* zero = MakeCanvas("Zero");
    Canvas* ten = MakeCanvas("Ten");
    ten->SetSortingOrder(10);
    GameObject* go = MakeObject("CameraMode");
    Canvas* cameraMode = Add<Canvas>(go);
    cameraMode->SetRenderMode(kCanvasCamera);
    // Order 5 lies between the 0 and 10 of the two overlays, so the canvas can only land in the
    // middle if it is compared with them.
    cameraMode->SetSortingOrder(5);
    go->Activate();

    // The chosen mode is kept in storage while the effective one falls back to overlay, because no
    // camera was set. The list goes by the effective mode.
    EXPECT_EQ(kCanvasCamera, cameraMode->GetStoredRenderMode());
    EXPECT_EQ(kCanvasOverlay, cameraMode->GetRenderMode());
    EXPECT_EQ((std::vector<Canvas*>{zero, cameraMode, ten}), TopLevel());
    Manager().SortTopLevel();
    EXPECT_EQ((std::vector<Canvas*>{zero, cameraMode, ten}), TopLevel());
}

TEST_F(CanvasHierarchy, NestedCanvasesInheritModeAndSortingUnlessTheyOverride)
{
    Canvas* root = MakeCanvas("Root", nullptr, kCanvasWorld);
    root->SetSortingOrder(7);
    root->SetPixelPerfect(true);
    // The nested canvas asks for overlay on purpose. The effective mode checked next is still the
    // root's world mode.
    Canvas* nested = MakeCanvas("Nested", &root->GetGameObject(), kCanvasOverlay);
    EXPECT_EQ(kCanvasWorld, nested->GetRenderMode());
    nested->SetSortingOrder(3);
    EXPECT_EQ(7, nested->GetEffectiveSortingOrder()) << "ignored without override sorting";
    EXPECT_TRUE(nested->GetEffectivePixelPerfect());
    nested->SetOverridePixelPerfect(true);
    // With the override on, the nested canvas answers with its own flag, which was never set, and
    // no longer with the root's true.
    EXPECT_FALSE(nested->GetEffectivePixelPerfect());

    nested->SetOverrideSorting(true);
    // The value has to be set again, because the same call above was ignored while the override
    // was off.
    nested->SetSortingOrder(3);
    EXPECT_EQ(3, nested->GetEffectiveSortingOrder());
    EXPECT_EQ(&nested->GetSortingCanvas(), nested);
}

TEST_F(CanvasHierarchy, ScaleFactorAndReferencePixelsPerUnitClampAndIgnoreNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float set;
        float scaleFactor;
        float pixelsPerUnit;
    };
    // The setters raise 0, -3 and 0.00005 to the floor of 0.0001 and keep 2.5 as it is. NaN
    // changes nothing, so that row expects the starting values 1 and 100.
    const Case cases[] = {{0.0f, 0.0001f, 0.0001f},
                          {-3.0f, 0.0001f, 0.0001f},
                          {nan, 1.0f, 100.0f},
                          {2.5f, 2.5f, 2.5f},
                          {0.00005f, 0.0001f, 0.0001f}};
    for (const Case& c : cases)
    {
        // A fresh canvas for each row, so that the NaN row meets the starting values and not what
        // the row before it left behind.
        Canvas* canvas = MakeCanvas("Scaled");
        canvas->SetScaleFactor(c.set);
        canvas->SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(c.scaleFactor, canvas->GetScaleFactor()) << c.set;
        EXPECT_EQ(c.pixelsPerUnit, canvas->GetReferencePixelsPerUnit()) << c.set;
    }

    Canvas* root = MakeCanvas("Root");
    Canvas* nested = MakeCanvas("Nested", &root->GetGameObject());
    nested->SetScaleFactor(3.0f);
    EXPECT_EQ(3.0f, root->GetScaleFactor()) << "acts on the root";

    // The value 0.0005 lies above the setter's floor of 0.0001 and is kept. The consistency check
    // has a higher floor, 0.001, and raises it.
    root->SetScaleFactor(0.0005f);
    EXPECT_EQ(0.0005f, root->GetScaleFactor());
    root->CheckConsistency();
    EXPECT_EQ(0.001f, root->GetScaleFactor());
}

TEST_F(CanvasHierarchy, TheScaleFactorBroadcastsDimensionChangesOnlyWhenItChanges)
{
    Canvas* root = MakeCanvas("Root");
    GameObject* child = MakeObject("Child", &root->GetGameObject());
    // The counter sits on a child object and not on the canvas itself, so it counts only what is
    // sent down the hierarchy.
    UIMessageCounter* counter = AddCounter(child);
    child->Activate();
    root->SetScaleFactor(2.0f);
    EXPECT_EQ(1, counter->dimensionsChanged);
    root->SetScaleFactor(2.0f);
    // Neither the equal value nor NaN changes the factor, so the count stays at 1. Both calls run
    // before the single check.
    root->SetScaleFactor(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(1, counter->dimensionsChanged);
}

// The stored side of a version-tolerant read: the canvas fields these tests need.
struct StoredCanvas
{
    // A plain member and not a constant, so that a test can write data that claims to be of an
    // older version.
    int version = 3;
    int32_t renderMode = 0;
    float bucketSize = 0.0f;
    int32_t channels = 3;

    static const char* GetTypeString() { return "Canvas"; }
    template <typename TF> void Transfer(TF& transfer)
    {
        // Versions 1 and 2 make the canvas replace the stored channels on load, so the version has
        // to be part of what is written.
        transfer.SetVersion(version);
        transfer.Transfer(renderMode, "m_RenderMode");
        transfer.Transfer(bucketSize, "m_SortingBucketNormalizedSize");
        transfer.Transfer(channels, "m_AdditionalShaderChannelsFlag");
    }
};

TEST_F(CanvasHierarchy, StoredValuesAreCheckedOnLoad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int version;
        int32_t renderMode;
        float bucketSize;
        int32_t channels;
        int32_t expectedMode;
        float expectedBucket;
        int32_t expectedChannels;
        int warnings;
    };
    // Versions 1 and 2 end with channels 25 whatever was stored, while version 3 keeps its own.
    // Modes 7 and -1 become 0 with one warning each. The bucket size is held to 0 to 1: 1e30 gives
    // 1, -4 and NaN give 0, and this alone causes no warning, as the last row shows.
    const Case cases[] = {
        {3, 1, 0.5f, 3, 1, 0.5f, 3, 0},  {2, 2, 0.0f, 3, 2, 0.0f, 25, 0}, {1, 0, 0.25f, 0, 0, 0.25f, 25, 0},
        {3, 7, 1e30f, 1, 0, 1.0f, 1, 1}, {3, -1, nan, 1, 0, 0.0f, 1, 1},  {3, 2, -4.0f, 1, 2, 0.0f, 1, 0},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject("Loaded");
        Canvas* canvas = Add<Canvas>(go);
        StoredCanvas stored;
        stored.version = c.version;
        stored.renderMode = c.renderMode;
        stored.bucketSize = c.bucketSize;
        stored.channels = c.channels;
        TypeTree tree;
        // Fills the type tree along with the bytes. The tolerant read needs both, because the tree
        // tells it which fields the bytes hold.
        const UIBytes bytes = WriteLayout(stored, "Canvas", tree);
        // Capturing starts after the write, so the text holds only what the load prints.
        ConsoleCapture console;
        ReadTolerant(*canvas, tree, bytes);
        EXPECT_EQ(c.expectedMode, canvas->GetStoredRenderMode()) << c.renderMode;
        EXPECT_EQ(c.expectedBucket, canvas->GetSortingBucketNormalizedSize()) << c.bucketSize;
        EXPECT_EQ(c.expectedChannels, canvas->GetAdditionalShaderChannels()) << c.version;
        // Counts how often the phrase occurs, not just whether it does, so a warning printed twice
        // would fail the row.
        size_t warnings = 0;
        for (size_t at = console.Text().find("render mode"); at != std::string::npos;
             at = console.Text().find("render mode", at + 1))
            ++warnings;
        EXPECT_EQ(static_cast<size_t>(c.warnings), warnings) << console.Text();
        // A huge stored bucket size no longer overflows the minimum bucket.
        EXPECT_GE(canvas->GetMinimumBucket(), 1);
    }
}

TEST_F(CanvasHierarchy, TheStoredFormRoundTrips)
{
    Canvas* canvas = MakeCanvas("Written", nullptr, kCanvasCamera);
    canvas->SetPlaneDistance(42.0f);
    canvas->SetTargetDisplay(3);
    canvas->SetPixelPerfect(true);
    UIBytes bytes;
    BinaryStreamWriter writer(0, bytes);
    canvas->TransferBinaryStreamWriter(writer);

    GameObject* go = MakeObject("Read");
    Canvas* read = Add<Canvas>(go);
    BinaryStreamReader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    read->TransferBinaryStreamReader(reader);
    // The reader must stop exactly at the end of the written bytes. A field handled on one side
    // only would shift this position.
    EXPECT_EQ(bytes.size(), reader.GetCursor().GetPosition());
    // Compares the stored mode, since a camera canvas without a camera reports overlay as its
    // effective one.
    EXPECT_EQ(kCanvasCamera, read->GetStoredRenderMode());
    EXPECT_EQ(42.0f, read->GetPlaneDistance());
    EXPECT_EQ(3, read->GetTargetDisplay());
    EXPECT_TRUE(read->GetPixelPerfect());
    // The test never sets this flag, so it stands for a field that crosses with its initial value.
    EXPECT_TRUE(read->GetReceivesEvents());
}

TEST_F(CanvasHierarchy, MinimumBucketFollowsTheSizeAndTheRootsBucketSize)
{
    Canvas* canvas = MakeCanvas("Sized");
    // Gives the root its screen size first, as the bucket is derived from that size.
    canvas->UpdateCanvasRectTransform(false);
    // The overlay root's size is the screen's, 1024 x 768; the bucket is 0.1 while the size is 0.
    EXPECT_EQ(102, canvas->GetMinimumBucket());
    // Made without the fixture's helper, which would add a rect transform. A canvas with no
    // rectangle to measure answers 120.
    GameObject* bare = MakeGameObject("Bare", false);
    Canvas* withoutRect =
        static_cast<Canvas*>(Object::Produce(TypeOf<Canvas>(), 0, kMemBaseObject, kCreateObjectDefault));
    bare->AddComponentInternal(withoutRect);
    EXPECT_EQ(120, withoutRect->GetMinimumBucket());
    // This object was not recorded among the fixture's roots, so the test has to destroy it
    // itself.
    DestroyGameObjectTree(bare);
}

TEST_F(CanvasHierarchy, DestroyingACanvasLeavesNoCanvasPointingAtIt)
{
    Canvas* top = MakeCanvas("Top");
    Canvas* nested = MakeCanvas("Nested", &top->GetGameObject());
    Canvas* lower = MakeCanvas("Lower", &nested->GetGameObject());
    // Stops the test here if the starting state is wrong, since the checks after the destruction
    // would then prove nothing.
    ASSERT_EQ(nested, lower->GetParentCanvas());
    // Destroys the canvas component only. Its object and transform stay, so the lower canvas is
    // still below the top one and finds it as its new parent.
    DestroyObjectChecked(nested, false);
    EXPECT_EQ(top, lower->GetParentCanvas());
    EXPECT_TRUE(IsChildOf(top, lower));
}
} // namespace
