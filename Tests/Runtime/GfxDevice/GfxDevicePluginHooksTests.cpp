// Base device operations that reach outside the device layer: plug-in render events, shared
// texture data, and the asynchronous texture-upload manager behind its hook.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncTextureUploadHooks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxPluginEvents.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Tests/Common/ScopedGlobal.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::mutex s_EventMutex;
std::vector<std::pair<int, int>> s_Events; // (callback, event ID)
GfxDeviceRecording* s_ObservedDevice = nullptr;
std::vector<size_t> s_CallsSeenByCallback;

void RecordEvent(int which, int eventID)
{
    std::lock_guard<std::mutex> lock(s_EventMutex);
    s_Events.emplace_back(which, eventID);
    if (s_ObservedDevice != nullptr)
        s_CallsSeenByCallback.push_back(s_ObservedDevice->GetCalls().size());
}
void FirstCallback(int eventID)
{
    RecordEvent(1, eventID);
}
void SecondCallback(int eventID)
{
    RecordEvent(2, eventID);
}
void SelfRemovingCallback(int eventID)
{
    RecordEvent(3, eventID);
    UnregisterPluginRenderEventCallback(&SelfRemovingCallback);
}

// Registers callbacks for one test and removes them (and what they recorded) afterwards.
struct ScopedRenderEventCallbacks
{
    explicit ScopedRenderEventCallbacks(std::initializer_list<PluginRenderCallback> list) : callbacks(list)
    {
        for (PluginRenderCallback c : callbacks)
            EXPECT_TRUE(RegisterPluginRenderEventCallback(c));
    }
    ~ScopedRenderEventCallbacks()
    {
        for (PluginRenderCallback c : callbacks)
            UnregisterPluginRenderEventCallback(c);
        std::lock_guard<std::mutex> lock(s_EventMutex);
        s_Events.clear();
        s_CallsSeenByCallback.clear();
        s_ObservedDevice = nullptr;
    }
    std::vector<PluginRenderCallback> callbacks;
};
} // namespace

TEST(GfxDevicePluginEvents, SendPluginEventBracketsEachCallbackOnTheRealDevice)
{
    ScopedRenderEventCallbacks scoped{&FirstCallback, &SelfRemovingCallback, &SecondCallback};
    GfxDeviceRecording current;
    GfxDeviceRecording real;

    // No device: nothing is sent.
    current.SendPluginEvent(5);
    EXPECT_TRUE(s_Events.empty());

    ScopedGlobal<GfxDevice*> device{&SetGfxDevice, &current, nullptr};
    ScopedGlobal<GfxDevice*> realDevice{&SetRealGfxDevice, &real, nullptr};
    s_ObservedDevice = &real;
    current.SendPluginEvent(7);
    current.SendPluginEvent(8); // the self-removing callback is gone by now
    const std::vector<std::pair<int, int>> expected = {{1, 7}, {3, 7}, {2, 7}, {1, 8}, {2, 8}};
    EXPECT_EQ(expected, s_Events);

    // Each callback runs after a BeginPluginRendering on the real device and before its End.
    EXPECT_EQ(real.CountCalls(kGfxOp_BeginPluginRendering), 5u);
    EXPECT_EQ(real.CountCalls(kGfxOp_EndPluginRendering), 5u);
    size_t checked = 0;
    for (size_t seen : s_CallsSeenByCallback)
    {
        ASSERT_GE(seen, 2u);
        EXPECT_EQ(real.GetCalls()[seen - 2], kGfxOp_BeginPluginRendering);
        EXPECT_EQ(real.GetCalls()[seen], kGfxOp_EndPluginRendering);
        ++checked;
    }
    EXPECT_EQ(checked, 5u);
    EXPECT_EQ(current.CountCalls(kGfxOp_BeginPluginRendering), 0u);
}

TEST(GfxDevicePluginEvents, RegistrationWhileEventsAreSentStress)
{
    // Plug-ins register from the main thread while the render thread sends events.
    ScopedRenderEventCallbacks scoped{&FirstCallback};
    GfxDeviceNull device;
    ScopedGlobal<GfxDevice*> current{&SetGfxDevice, &device, nullptr};
    std::atomic<bool> stop{false};
    std::thread sender(
        [&]
        {
            while (!stop.load())
                device.SendPluginEvent(1);
        });
    for (int i = 0; i < 2000; ++i)
    {
        RegisterPluginRenderEventCallback(&SecondCallback);
        UnregisterPluginRenderEventCallback(&SecondCallback);
    }
    stop = true;
    sender.join();
    std::lock_guard<std::mutex> lock(s_EventMutex);
    for (const auto& e : s_Events)
        ASSERT_TRUE(e.first == 1 || e.first == 2);
}

TEST(GfxDeviceBase, ReleaseSharedTextureDataDropsOneReference)
{
    GfxDeviceNull device;
    device.ReleaseSharedTextureData(nullptr);
    SharedTextureData* data =
        TARVO_NEW(SharedTextureData, kMemTexture)(kMemTexture, 4, 4, 4, 64, 1, 1, SharedTextureData::kAllocateData);
    data->Retain();
    device.ReleaseSharedTextureData(data);
    EXPECT_EQ(data->GetRefCount(), 1);
    device.ReleaseSharedTextureData(data); // freed under the texture label (the sanitizers check it)
}

namespace
{
class FakeUploadManager : public AsyncTextureUploadHooks
{
  public:
    void Run(GfxDevice& device, int timeSliceMs, int bufferSize, int flags) override
    {
        EXPECT_EQ(&device, expectedDevice);
        runs.push_back({timeSliceMs, bufferSize, flags});
        order.push_back('R');
    }
    void WaitForCurrentReadToFinish() override
    {
        order.push_back('W');
        if (remaining > 0)
            --remaining;
    }
    bool IsRequestFinished(const void* request, uint64_t requestTag) override
    {
        EXPECT_EQ(request, expectedRequest);
        EXPECT_EQ(requestTag, 42u);
        return remaining == 0;
    }

    GfxDevice* expectedDevice = nullptr;
    const void* expectedRequest = nullptr;
    int remaining = 0;
    std::vector<std::vector<int>> runs;
    std::string order;
};
} // namespace

TEST(GfxDeviceBase, AsyncTextureUploadsGoToTheInstalledManager)
{
    GfxDeviceNull device;
    int request = 0;
    // Nothing installed: nothing runs and waiting returns at once.
    device.ProcessAsyncTextureUploads(5, 1024, 1);
    device.WaitForAsyncTextureUpload(1, &request, 42, 1024);

    FakeUploadManager manager;
    manager.expectedDevice = &device;
    manager.expectedRequest = &request;
    ScopedGlobal<AsyncTextureUploadHooks*> installed{&SetAsyncTextureUploadHooks, &manager, nullptr};

    device.ProcessAsyncTextureUploads(5, 1024, 3);
    ASSERT_EQ(manager.runs.size(), 1u);
    EXPECT_EQ(manager.runs[0], (std::vector<int>{5, 1024, 3}));

    // A finished request does not run the manager.
    manager.runs.clear();
    manager.order.clear();
    device.WaitForAsyncTextureUpload(6, &request, 42, 2048);
    EXPECT_TRUE(manager.runs.empty());

    // An unfinished one runs 2 ms slices, each followed by waiting for the oldest read, until it is done.
    manager.remaining = 3;
    device.WaitForAsyncTextureUpload(6, &request, 42, 2048);
    EXPECT_EQ(manager.order, "RWRWRW");
    ASSERT_EQ(manager.runs.size(), 3u);
    for (const auto& run : manager.runs)
        EXPECT_EQ(run, (std::vector<int>{2, 2048, 6}));
}
