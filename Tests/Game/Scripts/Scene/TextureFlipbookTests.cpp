// The texture flipbook on frames of 1/60 s, with the material's offset and scale writes recorded:
// the frame order of a clamped grid, the tile each frame shows, where Play and Stop restart, a
// backward clamped run, and a grid of fewer than one row or column switched off at Start.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/TextureFlipbook.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::TextureFlipbookSuite
{
using TarvoEngine::Vector2;

// One tile change as the material received it. An offset write creates the record and the scale
// write that follows completes it.
struct TileWrite
{
    int32_t property;
    Vector2 offset, scale;
};
// The recorders replace internal calls as plain functions and carry no state of their own, so the
// list is static. It outlives each test, which is why SetUp clears it.
std::vector<TileWrite>& TileWrites()
{
    static std::vector<TileWrite> writes;
    return writes;
}
void RecordTileOffset(qv::Ref<TarvoEngine::Material>, int32_t property, Vector2& offset)
{
    // The scale stays 0 until its own write arrives, so a missing scale write shows up as a wrong
    // scale.
    TileWrites().push_back({property, offset, Vector2{0, 0}});
}
void RecordTileScale(qv::Ref<TarvoEngine::Material>, int32_t property, Vector2& scale)
{
    // Joined to the newest record only if it is for the same property. A scale that comes before
    // its offset is not recorded, so the number of records is the number of offset writes.
    if (!TileWrites().empty() && TileWrites().back().property == property)
        TileWrites().back().scale = scale;
}

class TextureFlipbookTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        TileWrites().clear();
        s_DeltaTime = 1.0f / 60.0f;
        // The replacements are held in optionals so that they can begin after the base SetUp and
        // end before the base TearDown.
        m_Offset.emplace(TarvoEngine::icall::Material_INTERNAL_CALL_SetTextureOffsetImpl, &RecordTileOffset);
        m_Scale.emplace(TarvoEngine::icall::Material_INTERNAL_CALL_SetTextureScaleImpl, &RecordTileScale);
    }
    void TearDown() override
    {
        // Taken out in the reverse order of their installation, while the base fixture is still
        // set up.
        m_Scale.reset();
        m_Offset.reset();
        MaterialFixture::TearDown();
    }
    // A flipbook on a renderer of its own, its material left to the renderer.
    qv::Ref<Game::TextureFlipbook> Flipbook(int32_t columns, int32_t rows, float framesPerSecond)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Sheet");
        RendererOn(go, 1);
        qv::Ref<Game::TextureFlipbook> book = Add<Game::TextureFlipbook>(go);
        book->columns = columns;
        book->rows = rows;
        book->framesPerSecond = framesPerSecond;
        // Start checks the grid, so columns and rows have to be set before it.
        book->Start();
        return book;
    }
    // The frames shown (each change once) over n updates.
    static std::vector<int32_t> Shown(const qv::Ref<Game::TextureFlipbook>& book, int n)
    {
        std::vector<int32_t> shown;
        for (int i = 0; i < n; ++i)
        {
            book->Update();
            // The first update always adds its frame, even one shown before. A flipbook that holds
            // still therefore gives a list of one frame and not an empty one.
            if (shown.empty() || shown.back() != book->lastFrame)
                shown.push_back(book->lastFrame);
        }
        return shown;
    }

    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Material_INTERNAL_CALL_SetTextureOffsetImpl)>>
        m_Offset;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Material_INTERNAL_CALL_SetTextureScaleImpl)>> m_Scale;
};

TEST_F(TextureFlipbookTest, AClampedGridShowsEveryFrameInOrderOnceAndStaysOnTheLast)
{
    qv::Ref<Game::TextureFlipbook> book = Flipbook(4, 4, 8.0f);
    // At 8 frames a second the 16 frames take 2 s, or 120 updates. The 240 updates below leave as
    // long again in which nothing more may be written.
    book->Play(true);
    std::vector<int32_t> expected;
    for (int32_t f = 0; f < 16; ++f)
        expected.push_back(f);
    EXPECT_EQ(Shown(book, 240), expected);
    EXPECT_EQ(TileWrites().size(), 16u) << "a frame is written only when it changes";
    // The time is counted in frames and not in seconds; clamped, it stops exactly at the last
    // index, 16 - 1.
    EXPECT_EQ(book->time, 15.0f);
    EXPECT_EQ(Shown(book, 30), std::vector<int32_t>{15});
    EXPECT_EQ(TileWrites().size(), 16u);
    for (const TileWrite& w : TileWrites())
        EXPECT_EQ(w.property, TarvoEngine::Shader::PropertyToID(Text(Game::Names::kTextureFlipbookDefaultProperty)));
}

TEST_F(TextureFlipbookTest, EachFrameShowsItsTileWithColumnAndRowTakenFromRows)
{
    // The column is frame % rows and the row is frame / rows; the offsets are column / columns and
    // -(row + 1) / rows. Only the 2x3 grid tells rows from columns: frame 4 gives column 1 and row
    // 1, so 1/2 and -2/3, while dividing by the columns would give column 0.
    const struct
    {
        int32_t columns, rows, frame;
        Vector2 offset, scale;
    } cases[] = {
        {4, 4, 0, {0.0f, -0.25f}, {0.25f, 0.25f}},
        {4, 4, 5, {0.25f, -0.5f}, {0.25f, 0.25f}},
        {4, 4, 15, {0.75f, -1.0f}, {0.25f, 0.25f}},
        {1, 1, 0, {0.0f, -1.0f}, {1.0f, 1.0f}},
        {1, 1, 1, {0.0f, -2.0f}, {1.0f, 1.0f}},
        {1, 1, 7, {0.0f, -8.0f}, {1.0f, 1.0f}},
        {2, 3, 4, {0.5f, -2.0f / 3.0f}, {0.5f, 1.0f / 3.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " frame " + std::to_string(c.frame));
        // Cleared before the flipbook is built, so a write made during Start would count against
        // the single write allowed. Frame 0 must be written too, since a new flipbook has shown
        // nothing yet.
        TileWrites().clear();
        qv::Ref<Game::TextureFlipbook> book = Flipbook(c.columns, c.rows, 1.0f);
        book->frame = c.frame;
        book->Update();
        ASSERT_EQ(TileWrites().size(), 1u);
        EXPECT_NEAR(TileWrites()[0].offset.x, c.offset.x, 1e-6f);
        EXPECT_NEAR(TileWrites()[0].offset.y, c.offset.y, 1e-6f);
        EXPECT_NEAR(TileWrites()[0].scale.x, c.scale.x, 1e-6f);
        EXPECT_NEAR(TileWrites()[0].scale.y, c.scale.y, 1e-6f);
        EXPECT_EQ(book->lastFrame, c.frame);
    }
}

TEST_F(TextureFlipbookTest, PlayShowsTheFirstFrameNextAndStopHoldsTheShownOne)
{
    qv::Ref<Game::TextureFlipbook> book = Flipbook(4, 4, 8.0f);
    // The frame is set by hand without Play, so one update shows it and the restart below has a
    // frame other than 0 to leave.
    book->frame = 9;
    book->Update();
    ASSERT_EQ(book->lastFrame, 9);
    book->Play(false);
    book->Update();
    EXPECT_EQ(book->lastFrame, 0) << "the time before this update's advance";
    // Each update adds 8/60 of a frame and shows the time from before its own advance. After 50
    // more updates that time is 50 * 8/60 = 6.67, so frame 6 is shown.
    Shown(book, 50);
    EXPECT_EQ(book->lastFrame, 6);
    book->Stop();
    EXPECT_EQ(Shown(book, 30), std::vector<int32_t>{6});
    book->Play(false);
    EXPECT_EQ(Shown(book, 1), std::vector<int32_t>{0}) << "restarted after Stop";
    // Unclamped, the time runs past the grid and the offsets go on over the repeating texture.
    Shown(book, 170);
    // 170 * 8/60 = 22.67, so frame 22, although the grid ends at 15.
    EXPECT_EQ(book->lastFrame, 22);

    qv::Ref<Game::TextureFlipbook> backwards = Flipbook(4, 4, -8.0f);
    // A negative rate drives the time below 0 at once, and the clamp holds it at exactly 0, so a
    // backward run stays on the first frame instead of starting from the last.
    backwards->Play(true);
    EXPECT_EQ(Shown(backwards, 60), std::vector<int32_t>{0});
    EXPECT_EQ(backwards->time, 0.0f);
}

TEST_F(TextureFlipbookTest, AGridOfFewerThanOneRowOrColumnIsReportedAtStartAndSwitchedOff)
{
    const struct
    {
        // The 1x1 grid is the smallest valid one and shows that the check does not refuse too
        // much.
        int32_t columns, rows;
        bool bad;
    } cases[] = {{4, 0, true}, {0, 4, true}, {-2, 3, true}, {1, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        // Cleared before the flipbook is built, because the report comes from Start.
        LogLines().clear();
        qv::Ref<Game::TextureFlipbook> book = Flipbook(c.columns, c.rows, 8.0f);
        size_t errors = 0;
        for (const std::string& line : LogLines())
            if (line[0] == '0')
            {
                ++errors;
                EXPECT_NE(line.find("Sheet"), std::string::npos) << line;
            }
        EXPECT_EQ(errors, c.bad ? 1u : 0u);
        EXPECT_EQ(book->get_enabled(), !c.bad);
        // Drops whatever was recorded so far, leaving only the direct call below to be counted.
        TileWrites().clear();
        // Being disabled does not stop a direct call, so ApplyFrame has to refuse the grid itself;
        // a tile's scale is 1 / columns and 1 / rows, which has no value for 0.
        book->ApplyFrame();
        EXPECT_EQ(TileWrites().size(), c.bad ? 0u : 1u) << "a direct call on a bad grid writes nothing";
        TarvoEngine::Object::DestroyImmediate(book->get_gameObject());
    }
}
} // namespace GameTest::TextureFlipbookSuite
