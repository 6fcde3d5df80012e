// Readers on other threads hold references on a mesh's shared record while the main thread keeps
// changing the mesh: every snapshot stays consistent and the last release (on any thread) frees it.
#include "Runtime/MeshData/MeshGeometry.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

// Two references are in play: the mesh's own, and one that each round hands to whichever reader
// pops it. That reader must give it back with Release.
TEST(SharedMeshDataStress, ReadersKeepConsistentSnapshotsWhileTheMeshChanges)
{
    MeshGeometry mesh(kMemVertexData);
    constexpr int kVertices = 64;
    constexpr int kRounds = 400;
    std::vector<Vector3f> positions(kVertices, Vector3f(0, 0, 0));
    mesh.SetVertices(positions.data(), kVertices);

    std::mutex lock;
    std::vector<SharedMeshData*> handed;
    std::atomic<bool> done{false};
    std::atomic<int> inconsistent{0};
    std::atomic<int> read{0};
    const auto reader = [&]
    {
        for (;;)
        {
            SharedMeshData* snapshot = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!handed.empty())
                {
                    // Popping under the lock gives this reader sole charge of the reference, so no
                    // other thread can release it a second time.
                    snapshot = handed.back();
                    handed.pop_back();
                }
            }
            if (snapshot == nullptr)
            {
                if (done.load())
                    return;
                std::this_thread::yield();
                continue;
            }
            uint32_t stride = 0;
            const uint8_t* p = snapshot->vertexData.GetChannelDataPointer(kShaderChannelVertex, 0, stride);
            // Every vertex of a round is written with the same x, so the first vertex is enough to
            // compare with. A snapshot mixing two rounds would show a different x further on.
            const float first = reinterpret_cast<const Vector3f*>(p)->x;
            for (uint32_t v = 1; v < snapshot->GetVertexCount(); ++v)
                if (reinterpret_cast<const Vector3f*>(p + stride * v)->x != first)
                    ++inconsistent;
            ++read;
            // This release may free the record, so nothing may read the snapshot after it.
            snapshot->Release(snapshot->GetMemLabel());
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(reader);
    for (int round = 1; round <= kRounds; ++round)
    {
        // References are taken on the main thread only.
        SharedMeshData* reference = mesh.AcquireSharedMeshData();
        {
            std::lock_guard<std::mutex> guard(lock);
            handed.push_back(reference);
        }
        // The mesh is rewritten only after the reference is handed over, so a snapshot carries the
        // x of the round before: 0 in round 1, 399 in round 400.
        std::fill(positions.begin(), positions.end(), Vector3f(static_cast<float>(round), 0, 0));
        mesh.SetVertices(positions.data(), kVertices);
    }
    done = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, inconsistent.load());
    EXPECT_EQ(kRounds, read.load());
    EXPECT_EQ(1, mesh.GetSharedData().GetRefCount());
}
