// The light chain over three point sliders and three chained indicators: the order of the list
// decides how far a change travels in one frame, a held slider keeps the chain unsolved, a frame of
// several changes clicks once, the chain hands its state to its sliders and hums only while active,
// and a locked or inactive chain changes nothing.
#include "Game/Scripts/PuzzleItems/PuzzleItemLightChain.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::LightChainSuite
{
using TarvoEngine::Vector3;

class LightChainTest : public PuzzleFixture
{
  protected:
    // Three sliders 2 long along x (points at 0, 1 and 2), each light on while its slider rests on
    // point 1 and the light before it is on; listed in `order` (indices of the chain).
    void Build(std::vector<int> order = {0, 1, 2})
    {
        chain = Add<Game::PuzzleItemLightChain>(Make("Chain"));
        chain->clickClip = Clip("click.wav", 1.0f);
        chain->humClip = Clip("hum.wav", 1.0f);
        qv::Ref<Game::SliderPointIndicator> previous;
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "Slider" + std::to_string(i);
            qv::Ref<TarvoEngine::GameObject> go = Make(name.c_str());
            go->SetActive(false);
            Add<Game::TouchReceiver>(go);
            qv::Ref<Game::PuzzleItemPointSlider> slider = Add<Game::PuzzleItemPointSlider>(go);
            slider->axis = Vector3{1, 0, 0};
            slider->length = 2.0f;
            slider->points = qv::Array<float>::New(3);
            slider->points->Data()[0] = 0.0f;
            slider->points->Data()[1] = 0.5f;
            slider->points->Data()[2] = 1.0f;
            go->SetActive(true);
            slider->Start();
            sliders.push_back(slider);
            chain->dials->Add(slider);

            qv::Ref<TarvoEngine::GameObject> lamp = Make(("Light" + std::to_string(i)).c_str());
            Add<Game::VisibilityController>(lamp);
            qv::Ref<Game::SliderPointIndicator> light = Add<Game::SliderPointIndicator>(lamp);
            light->slider = slider;
            light->requiredPoint = 1;
            light->previousIndicator = previous;
            light->Start();
            lights.push_back(light);
            previous = light;
        }
        for (int i : order)
            chain->lights->Add(lights[size_t(i)]);
        chain->finalLight = lights[2];
        chain->Start();
        chain->SetState(2);
    }
    // Each slider placed (at the fraction of its length) and come to rest there.
    void Place(std::vector<float> at)
    {
        s_DeltaTime = 0.1f;
        for (size_t i = 0; i < sliders.size(); ++i)
        {
            sliders[i]->get_transform()->set_localPosition(Vector3{at[i] * 2.0f, 0, 0});
            sliders[i]->Update();
        }
    }
    std::string Lit()
    {
        std::string lit;
        for (const auto& light : lights)
            lit += light->get_IsLit() ? '1' : '0';
        return lit;
    }

    qv::Ref<Game::PuzzleItemLightChain> chain;
    std::vector<qv::Ref<Game::PuzzleItemPointSlider>> sliders;
    std::vector<qv::Ref<Game::SliderPointIndicator>> lights;
};

TEST_F(LightChainTest, ListedInOrderTheChangeTravelsInOneFrameAndReversedOneLightAFrame)
{
    const struct
    {
        std::vector<int> order;
        std::vector<std::string> frames; // the lights after each frame
    } lists[] = {
        {{0, 1, 2}, {"111", "111"}},
        {{2, 1, 0}, {"100", "110", "111"}},
    };
    for (const auto& l : lists)
    {
        SCOPED_TRACE(l.frames.size());
        sliders.clear();
        lights.clear();
        Build(l.order);
        Place({0.5f, 0.5f, 0.5f});
        for (size_t f = 0; f < l.frames.size(); ++f)
        {
            chain->Update();
            EXPECT_EQ(Lit(), l.frames[f]) << "frame " << f;
            EXPECT_EQ(chain->get_IsSolved(), l.frames[f] == "111");
        }
        EXPECT_EQ(PooledWith(chain->clickClip), int32_t(l.frames.size() == 2 ? 1 : 3))
            << "one click a frame of changes";
        // The first slider moved off: the final light goes out as late as it came on.
        Place({0.0f, 0.5f, 0.5f});
        const int lag = l.order[0] == 0 ? 1 : 3;
        for (int f = 1; f <= lag; ++f)
        {
            chain->Update();
            EXPECT_EQ(chain->get_IsSolved(), f < lag) << "frame " << f;
        }
    }
}

TEST_F(LightChainTest, AHeldSliderKeepsTheChainUnsolved)
{
    Build();
    Place({0.5f, 0.5f, 0.5f});
    qv::Ref<Game::TouchReceiver> held = sliders[1]->get_gameObject()->GetComponent<Game::TouchReceiver>();
    qv::Ref<Game::TouchInfo> touch = TouchAt(sliders[1]->get_transform()->get_position());
    held->AddTouch(touch);
    chain->Update();
    EXPECT_EQ(Lit(), "111");
    EXPECT_FALSE(chain->get_IsSolved());
    held->RemoveTouch(touch);
    chain->Update();
    EXPECT_TRUE(chain->get_IsSolved());
}

TEST_F(LightChainTest, TheChainHandsItsStateToTheSlidersHumsWhileActiveAndChangesNothingOtherwise)
{
    Build();
    for (const auto& slider : sliders)
        EXPECT_EQ(slider->get_State(), 2);
    ASSERT_TRUE(chain->get_HumSource());
    EXPECT_TRUE(chain->get_HumSource()->get_isPlaying());
    EXPECT_TRUE(chain->get_enabled());
    Place({0.5f, 0.5f, 0.5f});
    chain->Update();
    ASSERT_TRUE(chain->get_IsSolved());

    for (int32_t locked : {0, 1})
    {
        SCOPED_TRACE(locked);
        chain->SetState(locked);
        EXPECT_FALSE(chain->get_enabled());
        EXPECT_FALSE(chain->get_HumSource()->get_isPlaying());
        for (const auto& slider : sliders)
            EXPECT_EQ(slider->get_State(), locked);
        Place({0.0f, 0.0f, 0.0f});
        chain->Update();
        EXPECT_EQ(Lit(), "111") << "the lights wait";
        EXPECT_TRUE(chain->get_IsSolved());
    }
    chain->SetState(2);
    EXPECT_TRUE(chain->get_HumSource()->get_isPlaying());
    chain->Update();
    EXPECT_EQ(Lit(), "000");
    EXPECT_FALSE(chain->get_IsSolved());
}
} // namespace GameTest::LightChainSuite
