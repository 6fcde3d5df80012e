// The coroutine wait on a web request, over the delayed-call manager as the player runs it: the
// continuation runs once the request is done (also when a stalled server makes it fail); a wait
// whose object dies, or whose coroutine lost its behaviour, cancels the request and is not resumed;
// the request is released once either way.
#include "Platform/URLLoading/WebConnection.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Web/ConnectionWWW.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Platform/URLLoading/LoopbackServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
double g_WaitNow = 0.0;
double WaitFakeClock()
{
    return g_WaitNow;
}

struct FakeCoroutine
{
    int resumed = 0;
    int cleanups = 0;
    bool orphaned = false;
};

int Resume(Object*, void* coroutine)
{
    ++static_cast<FakeCoroutine*>(coroutine)->resumed;
    return 1;
}
void Cleanup(void* coroutine)
{
    ++static_cast<FakeCoroutine*>(coroutine)->cleanups;
}
bool Orphaned(void* coroutine)
{
    return static_cast<FakeCoroutine*>(coroutine)->orphaned;
}

class WWWCoroutineWaitTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        time->SetPlatformClock(&WaitFakeClock);
        time->ResetTime(true);
        SetManagerByIndex(kTimeManager, time);
        calls = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerByIndex(kDelayedCallManager, calls);
        owner = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
        ownerID = owner->GetInstanceID();
    }
    void TearDown() override
    {
        DestroySingleObject(calls);
        DestroySingleObject(time);
        DestroyObjectByInstanceID(ownerID);
        SetWebConnectionStallLimits(30, 60);
        EXPECT_EQ(GetLiveWWWCount(), 0) << "released once";
    }
    // One frame of the player: time moves on, the frame's delayed calls run.
    void Frame()
    {
        g_WaitNow += 0.02;
        time->Update();
        calls->Update(kDelayedCallDynamicFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool FramesUntil(const std::function<bool()>& condition, int limit = 5000)
    {
        for (int i = 0; i < limit && !condition(); ++i)
            Frame();
        return condition();
    }

    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    Object* owner = nullptr;
    int32_t ownerID = 0;
};

TEST_F(WWWCoroutineWaitTest, ResumesOnceTheRequestEndsEvenWhenTheServerNeverAnswers)
{
    SetWebConnectionStallLimits(30, 1);
    LoopbackServer server(
        [&](const LoopbackRequest& r, const std::function<bool(const std::string&)>& send)
        {
            if (r.path == "/ok")
            {
                send(HttpResponse(200, "OK", "body"));
                return;
            }
            while (!server.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    for (const char* path : {"/ok", "/never"})
    {
        SCOPED_TRACE(path);
        FakeCoroutine coroutine;
        WWW* www = WWW::Create(server.URL(path).c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
        WaitForWWWInCoroutine(www, &Resume, owner, &coroutine, &Cleanup, &Orphaned);
        www->Release(); // the wait holds its own reference
        EXPECT_EQ(coroutine.resumed, 0);
        ASSERT_TRUE(FramesUntil([&] { return coroutine.cleanups == 1; }));
        EXPECT_EQ(coroutine.resumed, 1);
        Frame();
        EXPECT_EQ(coroutine.resumed, 1) << "resumed once";
        EXPECT_EQ(calls->GetCallCount(), 0u);
    }
}

TEST_F(WWWCoroutineWaitTest, ADeadWaiterCancelsTheRequestAndIsNotResumed)
{
    LoopbackServer server(
        [&](const LoopbackRequest&, const std::function<bool(const std::string&)>&)
        {
            while (!server.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    // The coroutine lost its behaviour: the step cancels, the request is done, nothing resumes.
    FakeCoroutine orphan;
    WWW* www = WWW::Create(server.URL("/never").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
    WaitForWWWInCoroutine(www, &Resume, owner, &orphan, &Cleanup, &Orphaned);
    Frame();
    orphan.orphaned = true;
    ASSERT_TRUE(FramesUntil([&] { return orphan.cleanups == 1; }, 10));
    EXPECT_EQ(orphan.resumed, 0);
    EXPECT_TRUE(www->IsDone()) << "cancelled";
    www->Release();

    // The waiting object died: the queue drops the call and its cleanup cancels the request.
    Object* doomed = Object::Produce(TypeOf<TestAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
    FakeCoroutine dead;
    WWW* second = WWW::Create(server.URL("/never").c_str(), nullptr, -1, WWWHeaders(), false, 0, 0, 0);
    WaitForWWWInCoroutine(second, &Resume, doomed, &dead, &Cleanup, &Orphaned);
    Frame();
    DestroyObjectByInstanceID(doomed->GetInstanceID());
    ASSERT_TRUE(FramesUntil([&] { return dead.cleanups == 1; }, 10));
    EXPECT_EQ(dead.resumed, 0);
    EXPECT_TRUE(second->IsDone());
    second->Release();
}
} // namespace
