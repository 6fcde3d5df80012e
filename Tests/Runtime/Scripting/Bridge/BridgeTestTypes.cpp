/*
 * Defines the managed test types with the methods that can be looked up by name, and registers all
 * five types in BridgeTest.dll through the function that the test world's assembly list points to.
 */
#include "Tests/Runtime/Scripting/Bridge/BridgeTestTypes.h"

using namespace BridgeTest;

QV_DEFINE_TYPE(BridgeTest::Outer, "BridgeTest", "Outer") {}
QV_DEFINE_NESTED_TYPE(BridgeTest::Outer::Inner, BridgeTest::Outer, "Inner") {}
QV_DEFINE_TYPE(BridgeTest::Base, "BridgeTest", "Base")
{
    t.Method<&Base::Inherited>("Inherited");
    t.Method<&Base::StaticOne>("StaticOne");
}
// Inherited and StaticOne are not repeated here: they belong to Base, and a lookup of StaticOne
// under Calls is expected to find it there.
QV_DEFINE_TYPE(BridgeTest::Calls, "BridgeTest", "Calls")
{
    t.Method<&Calls::Twice>("Twice");
    t.Method<&Calls::Throw>("Throw");
    t.Method<&Calls::ThrowInt>("ThrowInt");
    t.Method<&Calls::IsPositive>("IsPositive");
    t.Method<&Calls::ThrowingExtract>("ThrowingExtract");
    t.Method<&Calls::ThrowingPostprocess>("ThrowingPostprocess");
}
QV_DEFINE_TYPE(BridgeTest::Finalized, "BridgeTest", "Finalized") {}

int Finalized::s_Runs = 0;
void Finalized::Finalize()
{
    s_Runs++;
}

qv::Assembly* RegisterBridgeTestAssembly()
{
    qv::Assembly* a = qv::GetOrCreateAssembly("BridgeTest.dll");
    for (qv::TypeInfo* t : {&Outer::s_Type, &Outer::Inner::s_Type, &Base::s_Type, &Calls::s_Type, &Finalized::s_Type})
        qv::RegisterType(a, *t);
    return a;
}
