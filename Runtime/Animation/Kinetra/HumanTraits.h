/*
 * Joins the short entries of the name tables into full strings during compilation, then hashes,
 * sorts and inverts the results into constant arrays that the functions at the end look up. The
 * tables build on one another: identifiers come from the finished curve names, and the sorted list
 * and the inverse bone order come from arrays defined just before them. Nothing here allocates or
 * changes at run time. The index accessors do no range check of their own, so callers must stay
 * within the table sizes.
 */
#pragma once
// Compile-time humanoid name tables: the 95 muscle names and 55 bone names the scripts see (body
// entries first, then the left and the right hand's), the public bone order (the upper chest last)
// and its inverse, and the 161 humanoid curve names with their CRC-32 identifiers and the pairs
// sorted by identifier. All are built from the name tables of NamedValues.h before any static
// initialiser runs.
#include "Runtime/Animation/Kinetra/NamedValues.h"
#include "Runtime/Core/Hashes/Checksums.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace kinetra
{
// 42 transform curves (6 prefixes of 7 axes), 55 body muscles, 40 finger muscles and 24 offset
// curves (8 bones of 3 axes).
constexpr int kHumanCurveCount = 161;

// A name composed at compile time.
struct TraitName
{
    // Zero-filled, so a name of up to 47 characters keeps a terminator for c_str(); during
    // constant evaluation a write past the end stops the build.
    char text[48] = {};
    int length = 0;

    constexpr TraitName& operator+=(std::string_view part)
    {
        for (char c : part)
            text[length++] = c;
        return *this;
    }
    constexpr std::string_view View() const { return std::string_view(text, size_t(length)); }
    constexpr const char* c_str() const { return text; }
};

struct HumanCurveName
{
    TraitName m_Name;
    uint32_t m_ID = 0;
};
struct HumanCurveIndex
{
    // The entry in the unsorted curve list, kept because ordering by identifier loses the
    // position.
    int32_t m_Index = 0;
    uint32_t m_ID = 0;
};

namespace names
{
consteval TraitName Compose(std::initializer_list<std::string_view> parts)
{
    TraitName n;
    for (std::string_view p : parts)
        n += p;
    return n;
}

consteval std::array<TraitName, kHumanMuscleNameCount> MakeHumanMuscleNames()
{
    std::array<TraitName, kHumanMuscleNameCount> t{};
    for (int i = 0; i < kMuscleCount; ++i)
        t[i] = Compose({kMuscleNames[i]});
    for (int i = 0; i < 2 * kFingerCount * kFingerMuscleCount; ++i)
    {
        // k restarts for the second hand: i = 27 gives k = 7, so finger 1, muscle 3 of the right
        // hand, stored at 55 + 27 = 82.
        const int k = i % (kFingerCount * kFingerMuscleCount);
        t[kMuscleCount + i] =
            Compose({i < 20 ? "Left " : "Right ", kFingerNames[k / 4], " ", kFingerMuscleNames[k % 4]});
    }
    return t;
}

consteval std::array<TraitName, kHumanBoneNameCount> MakeHumanBoneNames()
{
    std::array<TraitName, kHumanBoneNameCount> t{};
    for (int i = 0; i < kBoneCount; ++i)
        t[i] = Compose({kBoneNames[i]});
    for (int i = 0; i < 2 * kFingerCount * kPhalanxCount; ++i)
    {
        // The same scheme with three phalanges to a finger: i = 17 gives k = 2, so finger 0,
        // phalanx 2 of the right hand, stored at 25 + 17 = 42.
        const int k = i % (kFingerCount * kPhalanxCount);
        t[kBoneCount + i] = Compose({i < 15 ? "Left " : "Right ", kFingerNames[k / 3], " ", kPhalanxNames[k % 3]});
    }
    return t;
}

// Public index -> internal: 0..8 themselves, 9..53 -> 10..54, 54 -> 9.
consteval std::array<int32_t, kHumanBoneNameCount> MakePublicBoneOrder()
{
    std::array<int32_t, kHumanBoneNameCount> t{};
    for (int p = 0; p < kHumanBoneNameCount; ++p)
        t[p] = p < 9 ? p : (p < 54 ? p + 1 : 9);
    return t;
}
// Needs a permutation: a value missing from the order would leave its slot at 0. In the public
// order, order[54] = 9 gives t[9] = 54.
consteval std::array<int32_t, kHumanBoneNameCount> InvertOrder(const std::array<int32_t, kHumanBoneNameCount>& order)
{
    std::array<int32_t, kHumanBoneNameCount> t{};
    for (int p = 0; p < kHumanBoneNameCount; ++p)
        t[order[p]] = p;
    return t;
}

// k runs on through the groups, so the order of the loops fixes the entry numbers: transforms 0 to
// 41, body muscles 42 to 96, left fingers 97 to 116, right fingers 117 to 136, offsets 137 to 160.
consteval std::array<HumanCurveName, kHumanCurveCount> MakeHumanCurveNames()
{
    std::array<HumanCurveName, kHumanCurveCount> t{};
    int k = 0;
    const char* axes[] = {"T.x", "T.y", "T.z", "Q.x", "Q.y", "Q.z", "Q.w"};
    for (const char* prefix : {"Motion", "Root", "LeftFoot", "RightFoot", "LeftHand", "RightHand"})
        for (const char* axis : axes)
            t[k++].m_Name = Compose({prefix, axis});
    for (const char* muscle : kMuscleNames)
        t[k++].m_Name = Compose({muscle});
    // Finger curves are spelled with dots and a hand prefix, unlike the same muscles in
    // MakeHumanMuscleNames, which use spaces; the two spellings are not interchangeable in a
    // lookup.
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (const char* finger : kFingerNames)
            for (const char* muscle : kFingerMuscleNames)
                t[k++].m_Name = Compose({hand, finger, ".", muscle});
    for (int32_t bone : kTDoFBoneIndices)
        for (const char* axis : {".x", ".y", ".z"})
            t[k++].m_Name = Compose({kBoneNames[bone], "TDOF", axis});
    for (HumanCurveName& n : t)
        n.m_ID = ComputeCRC32Constant(n.m_Name.View());
    return t;
}
// An insertion sort; the strict comparison keeps entries with equal identifiers in entry order.
consteval std::array<HumanCurveIndex, kHumanCurveCount>
SortCurvesById(const std::array<HumanCurveName, kHumanCurveCount>& names)
{
    std::array<HumanCurveIndex, kHumanCurveCount> t{};
    for (int i = 0; i < kHumanCurveCount; ++i)
    {
        int j = i;
        for (; j > 0 && t[j - 1].m_ID > names[i].m_ID; --j)
            t[j] = t[j - 1];
        t[j] = {i, names[i].m_ID};
    }
    return t;
}

inline constexpr std::array<TraitName, kHumanMuscleNameCount> kHumanMuscleNames = MakeHumanMuscleNames();
inline constexpr std::array<TraitName, kHumanBoneNameCount> kHumanBoneNames = MakeHumanBoneNames();
inline constexpr std::array<int32_t, kHumanBoneNameCount> kPublicBoneOrder = MakePublicBoneOrder();
inline constexpr std::array<int32_t, kHumanBoneNameCount> kInternalToPublicBone = InvertOrder(kPublicBoneOrder);
inline constexpr std::array<HumanCurveName, kHumanCurveCount> kHumanCurveNames = MakeHumanCurveNames();
inline constexpr std::array<HumanCurveIndex, kHumanCurveCount> kHumanCurveIdsSorted = SortCurvesById(kHumanCurveNames);
} // namespace names

// Entry 0..94 and 0..54 of the trait lists; bone names also in public order.
constexpr const char* GetHumanTraitMuscleName(int index)
{
    return names::kHumanMuscleNames[index].c_str();
}
constexpr const char* GetHumanTraitBoneName(int index)
{
    return names::kHumanBoneNames[index].c_str();
}
constexpr int32_t PublicToInternalBone(int publicIndex)
{
    return names::kPublicBoneOrder[publicIndex];
}
constexpr int32_t InternalToPublicBone(int internalIndex)
{
    return names::kInternalToPublicBone[internalIndex];
}
constexpr const char* GetPublicBoneName(int publicIndex)
{
    return GetHumanTraitBoneName(PublicToInternalBone(publicIndex));
}

// The 161 humanoid curves in entry order.
constexpr const HumanCurveName* HumanCurveNames()
{
    return names::kHumanCurveNames.data();
}
// The entry of the curve with that identifier, -1 when none.
constexpr int32_t FindHumanCurveById(uint32_t id)
{
    for (const HumanCurveIndex& pair : names::kHumanCurveIdsSorted)
        if (pair.m_ID == id)
            return pair.m_Index;
    return -1;
}
} // namespace kinetra
