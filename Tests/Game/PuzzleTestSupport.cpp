/*
 * Puts puzzle tests on a clock and a screen of fixed size by replacing the engine's time and
 * screen calls, and gives them a main camera to project touches with. SetUp builds the world first
 * and installs the replacements after it; TearDown takes the world down before it gives the
 * natives back. The replacement functions read the fixture's static time values, so a test moves
 * time by assigning to them. The helpers build touches from world positions, count pooled sound
 * sources and send a saved record through the XML writer and reader.
 */
#include "Tests/Game/PuzzleTestSupport.h"

#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"

#include <gtest/gtest.h>

namespace GameTest
{
namespace
{
// An internal call is replaced by a plain function pointer, which can carry no object. That is why
// the time values are static members of the fixture.
float PuzzleDeltaTime()
{
    return PuzzleFixture::s_DeltaTime;
}
float PuzzleTime()
{
    return PuzzleFixture::s_Time;
}
int32_t PuzzleScreenWidth()
{
    return 1000;
}
int32_t PuzzleScreenHeight()
{
    return 500;
}
// Answers through the same two functions as the replaced screen calls, so code that asks the
// screen manager and code that asks the engine get the same 1000 x 500.
class PuzzleSuiteScreen final : public ScreenManager
{
  public:
    int GetWidth() const override { return PuzzleScreenWidth(); }
    int GetHeight() const override { return PuzzleScreenHeight(); }
};
} // namespace

// Each member swaps one engine call when it is built and puts the native back when it is
// destroyed, so the lifetime of this object is the time the replacements are in force.
struct PuzzleFixture::Scopes
{
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_deltaTime)> delta{TarvoEngine::icall::Time_get_deltaTime,
                                                                               &PuzzleDeltaTime};
    ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_time)> time{TarvoEngine::icall::Time_get_time,
                                                                         &PuzzleTime};
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_width)> width{TarvoEngine::icall::Screen_get_width,
                                                                             &PuzzleScreenWidth};
    ScopedInternalCall<decltype(TarvoEngine::icall::Screen_get_height)> height{TarvoEngine::icall::Screen_get_height,
                                                                               &PuzzleScreenHeight};
};

// Both handlers capture this object, so it must stay in place while they are installed. They get
// passing asserts too and keep only the texts of failed ones. The handlers found at construction
// are handed over as the values to put back.
FailedAsserts::FailedAsserts()
    : m_Plain([](Plain c) { Game::GameDebug::S().AssertHandler = c; },
              qv::MakeDelegateFromLambda<Game::GameAssertCallback>(
                  [this](bool ok, qv::Ref<System::String> text)
                  {
                      if (!ok)
                          m_Texts.push_back(text->ToUtf8());
                  }),
              Game::GameDebug::S().AssertHandler),
      m_Context([](Context c) { Game::GameDebug::S().AssertWithContextHandler = c; },
                qv::MakeDelegateFromLambda<Game::GameAssertWithContextCallback>(
                    [this](bool ok, qv::Ref<System::String> text, qv::Ref<TarvoEngine::Object>)
                    {
                        if (!ok)
                            m_Texts.push_back(text->ToUtf8());
                    }),
                Game::GameDebug::S().AssertWithContextHandler)
{
}

PuzzleFixture::PuzzleFixture() = default;
// Defined here and not in the header, because destroying the pointer to Scopes needs the complete
// type.
PuzzleFixture::~PuzzleFixture() = default;

void PuzzleFixture::SetUp()
{
    AudioFixture::SetUp();
    s_DeltaTime = 0.1f;
    s_Time = 0.0f;
    InitScreenManager(new PuzzleSuiteScreen());
    // After the world is made: its registration would put the natives back.
    m_Scopes = std::make_unique<Scopes>();
    qv::Ref<TarvoEngine::GameObject> camera = Make("Main Camera");
    // Camera::get_main finds a camera by this tag, and the touch helpers depend on it. From z =
    // -10 an unturned camera looks along +z at the plane z = 0.
    camera->set_tag(QV_STR(u"MainCamera"));
    camera->get_transform()->set_position(TarvoEngine::Vector3{0, 0, -10});
    camera->AddComponent<TarvoEngine::Camera>();
}

void PuzzleFixture::TearDown()
{
    // The sound pool's root is destroyed while the world still exists. It may be missing when a
    // test has used no pool.
    if (qv::Ref<TarvoEngine::GameObject> root = Game::SoundPool::Root())
        TarvoEngine::Object::DestroyImmediate(root);
    AudioFixture::TearDown();
    m_Scopes.reset();
    CleanupScreenManager();
}

// A touch that has just begun: its start is copied from the current position after the projection,
// so the distance from the start is 0.
qv::Ref<Game::TouchInfo> PuzzleFixture::TouchAt(TarvoEngine::Vector3 world, int32_t finger)
{
    qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
    touch->finger = finger;
    MoveTo(touch, world);
    touch->startPixelPosition = touch->pixelPosition;
    return touch;
}

void PuzzleFixture::MoveTo(const qv::Ref<Game::TouchInfo>& touch, TarvoEngine::Vector3 world)
{
    TarvoEngine::Vector3 p = TarvoEngine::Camera::get_main()->WorldToScreenPoint(world);
    // The old position is saved before it is overwritten, so one call is one frame's movement.
    // Depth is dropped, since a touch has only screen coordinates.
    touch->previousPixelPosition = touch->pixelPosition;
    touch->pixelPosition = TarvoEngine::Vector2{p.x, p.y};
}

int32_t PuzzleFixture::PooledWith(const qv::Ref<TarvoEngine::AudioClip>& clip)
{
    qv::Ref<TarvoEngine::GameObject> root = Game::SoundPool::Root();
    if (!qv::IsLive(root.get()))
        return 0;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::AudioSource>>> all = root->GetComponents<TarvoEngine::AudioSource>();
    int32_t n = 0;
    // Clips are compared by address, and a source counts whether or not it is playing.
    for (int32_t i = 0; i < all->Length(); ++i)
        n += all->Data()[i]->get_clip().get() == clip.get() ? 1 : 0;
    return n;
}

// Returns a new record read back from the text; the item itself is not loaded from it. On failure
// it reports and returns null without stopping the test, so a caller has to check the result
// before using it.
qv::Ref<Game::SavedState> PuzzleFixture::SavedThroughTheFile(const qv::Ref<Game::SaveableBehaviour>& item)
{
    qv::Ref<Game::SavedState> record = item->CreateState();
    item->SaveState(record);
    // The record is handled as its base type, so the serializer also needs the list of declared
    // record types to write and read the derived one.
    const System::Xml::Serialization::XmlSerializer xml(qv::TypeOf<Game::SavedState>(),
                                                        Game::SaveManager::DeclaredRecordTypes());
    std::string text, error;
    if (!xml.Serialize(record, text, error))
    {
        ADD_FAILURE() << "the save writer refused the record: " << error;
        return nullptr;
    }
    qv::Ref<Game::SavedState> back =
        qv::As<Game::SavedState>(xml.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error));
    if (back.IsNull())
        ADD_FAILURE() << "the save reader refused the record: " << error << "\n" << text;
    return back;
}
} // namespace GameTest
