/*
 * Declares the managed classes that the bridge tests call into: methods with results that are easy
 * to predict, methods that throw, and a class that counts its finalizer runs.
 */
#pragma once
// Managed classes of the test assembly ("BridgeTest.dll").
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Runtime.h"
#include "Tests/Common/NestedTestTypes.h"

namespace BridgeTest
{
TARVO_TEST_OUTER_AND_INNER_CLASSES

class Base : public System::Object
{
    QV_CLASS(Base, System::Object)
  public:
    Base() = default;
    int32_t Inherited() { return 1; }
    static int32_t StaticOne(int32_t v) { return v + 1; }
};

class Calls : public Base
{
    QV_CLASS(Calls, Base)
  public:
    Calls() = default;
    int32_t Twice(int32_t v) { return 2 * v; }
    void Throw() { qv::ThrowInvalidOperation("thrown by a script"); }
    // Promises an int but throws each time, so the caller gets no number from it; the invocation
    // test expects 0.
    int32_t ThrowInt() { qv::ThrowInvalidOperation("no number"); }
    bool IsPositive(float v) { return v > 0; }
    // Takes the place of the exception-text helper in the invocation tests. It raises before
    // writing either string.
    static void ThrowingExtract(qv::Ref<System::Object>, qv::Ref<System::String>&, qv::Ref<System::String>&)
    {
        qv::Raise(qv::New<System::ArgumentOutOfRangeException>());
    }
    static qv::Ref<System::String> ThrowingPostprocess(qv::Ref<System::String>, bool)
    {
        qv::ThrowInvalidOperation("postprocess");
    }
};

// Counts its finalizer runs.
class Finalized : public System::Object
{
    QV_CLASS(Finalized, System::Object)
  public:
    static constexpr bool kHasFinalizer = true;
    Finalized() = default;
    void Finalize() override;
    // Static, so the count can still be read when the counted objects are gone.
    static int s_Runs;
};
} // namespace BridgeTest

qv::Assembly* RegisterBridgeTestAssembly();
