#pragma once
// Instance IDs given to a whole file's objects at once (a preallocated load): object of path ID p
// gets base + 2 x p, and the readers may translate the file's references to its own objects in
// place instead of through the installed translation.
#include <cstdint>

// The instance ID of a path ID in a preallocated range from `base` (persistent IDs are even).
inline int32_t PreallocatedInstanceID(int32_t base, int64_t pathID)
{
    return static_cast<int32_t>(base + 2 * pathID);
}

// The file read on this thread when its own objects (file ID 0) have the instance IDs
// base + 2 x path ID, for path IDs 0 to `highest` (any other path ID is no object): the installed
// translation would answer the same, so the readers translate such references in place. Set by
// the loader around each object's read, on the reading thread only.
struct OwnFileInstanceIDs
{
    int32_t base = 0;
    int64_t highest = -1;
    // 0 for a path ID outside the range.
    int32_t InstanceIDOf(int64_t pathID) const
    {
        return pathID < 0 || pathID > highest ? 0 : PreallocatedInstanceID(base, pathID);
    }
};
extern constinit thread_local const OwnFileInstanceIDs* t_OwnFileInstanceIDs;
// The own file's IDs for one read (null: none), the outer read's restored after it. Every read of
// an object sets its own: one started inside another (a load on dereference) reads another file,
// whose own references are not the outer file's.
class OwnFileInstanceIDsScope
{
  public:
    explicit OwnFileInstanceIDsScope(const OwnFileInstanceIDs* own) : m_Outer(t_OwnFileInstanceIDs)
    {
        t_OwnFileInstanceIDs = own;
    }
    ~OwnFileInstanceIDsScope() { t_OwnFileInstanceIDs = m_Outer; }
    OwnFileInstanceIDsScope(const OwnFileInstanceIDsScope&) = delete;
    OwnFileInstanceIDsScope& operator=(const OwnFileInstanceIDsScope&) = delete;

  private:
    const OwnFileInstanceIDs* m_Outer;
};
