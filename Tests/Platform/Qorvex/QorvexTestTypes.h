/*
 * Declares the managed classes, structs and interface that several test programs' cases share,
 * each shaped for one runtime feature: virtual calls, failing static constructors, pointer-free
 * data, finalizers or generated constructors. Their default values and field order are part of the
 * tests' expectations, so changing a number or moving a field here breaks assertions elsewhere.
 */
#pragma once
// Small managed classes the runtime tests work on.
#include "Platform/Qorvex/Runtime.h"
#include "Tests/Common/NestedTestTypes.h"

#include <stdexcept>

namespace QvTest
{
class IShape
{
    QV_INTERFACE(IShape)
  public:
    virtual int32_t Sides() = 0;

  protected:
    // Protected and non-virtual: nobody can delete an object through the interface.
    ~IShape() = default;
};

class Node : public System::Object
{
    QV_CLASS(Node, System::Object)
  public:
    // Non-zero on purpose for the tests: 7 tells a constructed node from cleared memory.
    Node() : value(7), next(nullptr), name(nullptr), flag(false) {}
    int32_t value;
    qv::Ref<Node> next;
    qv::Ref<System::String> name;
    bool flag;
    virtual int32_t Describe() { return 1; }
    // Includes `value`, so 2 and 3 on a fresh node give 12, which proves the target arrived.
    int32_t Add(int32_t a, int32_t b) { return a + b + value; }
    void Fail() { qv::ThrowInvalidOperation("boom"); }
    // A plain C++ exception, in contrast to Fail's managed one, to show how the call boundary
    // translates each.
    void Fault() { throw std::runtime_error("native fault"); }
    void SetOut(qv::Ref<System::String>& out) { out = QV_STR(u"out"); }
    static float Half(float x) { return x / 2; }
};

class Square final : public Node, public IShape
{
    QV_CLASS(Square, Node)
  public:
    Square() : side(2.5) {}
    double side;
    int32_t Describe() override { return 4; }
    int32_t Sides() override { return 4; }
};

class Faulty : public System::Object
{
    QV_CLASS(Faulty, System::Object)
  public:
    Faulty() = default;
    static void StaticConstructor();
    static int s_Attempts;
};

// Declared free of references, so arrays of it are not scanned by the collector.
struct Plain
{
    QV_POINTER_FREE_STRUCT(Plain)
    float x;
    int32_t n;
};

// Offsets 0, 4, 8 and 16, padded to 24 bytes for the int64_t alignment. It holds no reference but
// does not declare so, and therefore counts as scanned.
struct Pair
{
    QV_STRUCT(Pair)
    int32_t a;
    float b;
    int64_t c;
    int32_t d;
};

class Finalized : public System::Object
{
    QV_CLASS(Finalized, System::Object)
  public:
    Finalized() = default;
    static constexpr bool kHasFinalizer = true;
    void Finalize() override { s_Finalized++; }
    static int s_Finalized;
};

TARVO_TEST_OUTER_AND_INNER_CLASSES

class Engineish : public qv::EngineObject
{
    QV_CLASS(Engineish, qv::EngineObject)
  public:
    Engineish() : extra(1) {}
    int32_t extra;
};

// A class written with the field list: named once, initialised by the generated constructor,
// registered by QV_DEFINE_TYPE.
#define QVTEST_PLAYER_FIELDS(F)                                                                                        \
    F(public, int32_t, health, 100)                                                                                    \
    F(public, qv::Ref<System::String>, title, QV_STR(u"Hero"))                                                         \
    F(private, float, speed, 2.5f)                                                                                     \
    F(public_nonserialized, qv::Ref<Node>, target, )
class Player : public System::Object
{
    QV_CLASS(Player, System::Object)
    QV_FIELDS(Player, QVTEST_PLAYER_FIELDS)
#define QVTEST_PLAYER_METHODS(M) M(private, Awake) M(public, Hit)
    QV_METHODS(Player, QVTEST_PLAYER_METHODS)
  public:
    void Constructor()
    {
        // Gives 101 when it runs after the initial 100 is set.
        health += 1;
    } // the C# constructor body, after the initial values
    float Speed() const
    {
        return speed;
    }
    int32_t Hit(int32_t damage)
    {
        // Returns the health left; there is no floor, so it can go negative.
        return health -= damage;
    }
    void Awake()
    {
        health *= 2;
    }
};

qv::Assembly* RegisterTestAssembly();
} // namespace QvTest
