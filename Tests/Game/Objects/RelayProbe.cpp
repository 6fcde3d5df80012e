/*
 * Registers three handlers with the reflection type by name, each of which appends one line of
 * text to the shared Calls() list, so the order and the payload of the messages can be read back
 * afterwards.
 */
#include "Tests/Game/Objects/RelayProbe.h"

#include "Platform/Qorvex/Reflection.h"
#include "Tests/Game/VisualScripting/TestNodes.h"

#include <string>

QV_DEFINE_TYPE(GameTest::RelayProbe, "GameTest", "RelayProbe")
{
    t.Method<&RelayProbe::OnRelayBegin>("OnRelayBegin", qv::kMethodAttrPrivate);
    t.Method<&RelayProbe::OnRelayValue>("OnRelayValue", qv::kMethodAttrPrivate);
    t.Method<&RelayProbe::OnRelayEnd>("OnRelayEnd", qv::kMethodAttrPrivate);
}

namespace GameTest
{
void RelayProbe::OnRelayBegin()
{
    Calls().push_back("begin");
}

void RelayProbe::OnRelayValue(float value)
{
    // std::to_string writes six decimals, so 0.5 is noted as "value 0.500000".
    Calls().push_back("value " + std::to_string(value));
}

void RelayProbe::OnRelayEnd()
{
    Calls().push_back("end");
}
} // namespace GameTest
