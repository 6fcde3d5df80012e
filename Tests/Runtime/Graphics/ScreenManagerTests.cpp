// The screen manager as the source of the GUI events' screen height: a mouse event's y counts from
// the top of the installed screen, and reads from the bottom (height 0) once it is gone.
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const bool s_InputManagerClass = AddSuiteClassList(&RegisterClass_InputManager);

class TallScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 320; }
    int GetHeight() const override { return 240; }
};

float QueuedMouseY(InputManager& input)
{
    const bool down[3] = {true, false, false};
    bool previous[2] = {false, false};
    QueueMouseEvents(input, 0, down, previous, 1);
    InputEvent event;
    float y = -1.0f;
    while (GetInputEventQueue().PopFront(event))
        if (event.type == kInputEventMouseDown)
            y = event.mousePosition[1];
    return y;
}

TEST(ScreenManagerTest, InstallingAScreenMakesItTheGUIEventsScreenHeight)
{
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    GetInputEventQueue().Clear();
    input->SetMousePosition(10, 40);
    InitScreenManager(new TallScreen());
    EXPECT_TRUE(IsSeamInstalled("SetGUIScreenHeightSource"));
    EXPECT_FLOAT_EQ(200.0f, QueuedMouseY(*input));
    CleanupScreenManager();
    EXPECT_FLOAT_EQ(-40.0f, QueuedMouseY(*input));
    DestroySingleObject(input);
}
} // namespace
