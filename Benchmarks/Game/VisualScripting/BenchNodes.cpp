/*
 * Defines the reflection types of both nodes and the nested delegate, and the step's addition.
 */
#include "Benchmarks/Game/VisualScripting/BenchNodes.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameBench::StepNode, "GameBench", "StepNode") {}
QV_DEFINE_TYPE(GameBench::PulseNode, "GameBench", "PulseNode") {}
QV_DEFINE_NESTED_DELEGATE(GameBench::PulseNode::Handler, "", "Handler", GameBench::PulseNode)

namespace GameBench
{
void StepNode::In(int32_t a, int32_t b, int32_t& sum)
{
    // Both operands are copies, so a caller may pass one variable as a and sum to keep a running
    // total.
    sum = Game::NodeMath::WrapAdd(a, b);
}
} // namespace GameBench
