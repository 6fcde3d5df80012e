#pragma once
// The temporary render-texture pool: hands out render textures by description and takes them
// back. A returned texture keeps its surfaces in the free list (oldest release first) and goes to
// the next compatible request; one left unused for more clean-up steps than the caller allows is
// destroyed. List entries and map nodes come from two block pools. One instance, created at engine
// start-up; main thread only, no lock.
#include "Runtime/Graphics/RenderTexture.h"

#include <cstddef>
#include <cstdint>
#include <map>

class FixedSizeBlockPool;

// std::allocator over one block pool per node type ("mempoolalloc", 32 KB chunks), made on first
// use and owned by the process-wide pool registry.
template <typename T> struct RenderBufferPoolAllocator
{
    using value_type = T;
    RenderBufferPoolAllocator() = default;
    template <typename U> RenderBufferPoolAllocator(const RenderBufferPoolAllocator<U>&) {}
    T* allocate(size_t count);
    void deallocate(T* pointer, size_t count);
    template <typename U> bool operator==(const RenderBufferPoolAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const RenderBufferPoolAllocator<U>&) const { return false; }
};

// Creation flags of the argument form of GetTempBuffer.
enum RenderBufferCreationFlags : uint32_t
{
    kRBCreateCube = 1u << 0,
    kRBCreateFromScript = 1u << 1, // surfaces made on first use, contents discarded on reuse
    kRBCreateDepthSurfaceFlag = 1u << 2,
    kRBCreateRandomWrite = 1u << 4,
    kRBCreate2DArray = 1u << 5,
};

class RenderBufferManager
{
  public:
    RenderBufferManager();
    ~RenderBufferManager();
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // Null when the description cannot be served (see the cpp).
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc);
    // readWrite 1 is linear (no sRGB); the other forms build a description and call the one above.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t creationFlags,
                                 int readWrite, int vrUsage, int samples, int volumeDepth = 1);
    // Null does nothing; a texture not handed out logs and changes nothing.
    void ReleaseTempBuffer(RenderTexture* texture);
    // One clean-up step: free textures older than maxAge steps are destroyed.
    void GarbageCollect(int maxAge);
    // Destroys every taken and free texture (engine shutdown).
    void Cleanup();

    // 0 none, 1 or 2 stereo: set by camera rendering while it renders a camera.
    int GetStereoMode() const { return m_StereoMode; }
    void SetStereoMode(int mode) { m_StereoMode = mode; }
    int GetCreatedCount() const { return m_CreatedCount; }
    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetTakenCount() const { return m_Taken.size(); }

  private:
    struct FreeEntry
    {
        FreeEntry* prev;
        FreeEntry* next;
        int32_t releasedAt;
        int32_t instanceID;
        RenderTextureDesc desc;
    };
    using TakenMap = std::map<int32_t, RenderTextureDesc, std::less<int32_t>,
                              RenderBufferPoolAllocator<std::pair<const int32_t, RenderTextureDesc>>>;

    void Unlink(FreeEntry* entry);

    FreeEntry m_Head;
    size_t m_FreeCount = 0;
    TakenMap m_Taken;
    int32_t m_StereoMode = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_CleanupCounter = 0;
};

// The one pool (null outside start-up .. shutdown).
RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
// Making the pool also makes it the source of grab-pass textures; clean-up forgets those.
void InitRenderBufferManager();
void CleanupRenderBufferManager();

// The player-loop step of the pool: GarbageCollect(15), then the after-clean-up hook.
void RenderTextureCleanupStep();
