/*
 * Registers the save tests' classes with the runtime and defines the methods that note what
 * happens to them. Each QV_DEFINE_TYPE body marks fields as saveable by name, so a field left out
 * there stays unmarked. Loads and state changes append text to one shared list, which a test reads
 * back to check order and values.
 */
#include "Tests/Game/SavingTestSupport.h"

#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameTest::SaveProbe, "GameTest", "SaveProbe")
{
    t.FieldAttr("count", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("label", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("target", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("receiver", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("offset", &Game::SaveableAttribute::s_Type);
}
QV_DEFINE_TYPE(GameTest::PlainSaveable, "GameTest", "PlainSaveable") {}
QV_DEFINE_TYPE(GameTest::SaveProbeBase, "GameTest", "SaveProbeBase")
{
    // Base and derived class each mark their own fields; `plain` stays unmarked.
    t.FieldAttr("hidden", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("shared", &Game::SaveableAttribute::s_Type);
}
QV_DEFINE_TYPE(GameTest::SaveProbeDerived, "GameTest", "SaveProbeDerived")
{
    t.FieldAttr("own", &Game::SaveableAttribute::s_Type);
}
QV_DEFINE_TYPE(GameTest::ProbeItemState, "GameTest", "ProbeItemState") {}
QV_DEFINE_TYPE(GameTest::ProbeItem, "GameTest", "ProbeItem") {}
QV_DEFINE_TYPE(GameTest::FloatRecord, "GameTest", "FloatRecord") {}
QV_DEFINE_TYPE(GameTest::FloatSaveable, "GameTest", "FloatSaveable") {}
QV_DEFINE_TYPE(GameTest::OddSaveable, "GameTest", "OddSaveable")
{
    t.FieldAttr("odd", &Game::SaveableAttribute::s_Type);
}
QV_DEFINE_TYPE(GameTest::MarkedPlainSaveable, "GameTest", "MarkedPlainSaveable")
{
    t.FieldAttr("steps", &Game::SaveableAttribute::s_Type);
    t.FieldAttr("note", &Game::SaveableAttribute::s_Type);
}

namespace GameTest
{
std::vector<std::string>& SaveCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::function<std::string()>& StateObserver()
{
    // Lives for the whole process, so a test whose observer captures locals must reset it before
    // they go.
    static std::function<std::string()> observer;
    return observer;
}

void SaveProbe::LoadState(qv::Ref<Game::SavedState>, int32_t version)
{
    // Noting `count` here shows whether the field was already filled when this call came: version
    // 2 with 7 restored gives "load 2 count 7".
    SaveCalls().push_back("load " + std::to_string(version) + " count " + std::to_string(count));
}

void ProbeItem::OnStateChanged(int32_t newState)
{
    PuzzleItem::OnStateChanged(newState);
    // Noted after the base call, so the observer sees its effects. An empty observer is skipped,
    // since calling one throws; state 1 then gives just "changed 1".
    SaveCalls().push_back("changed " + std::to_string(newState) + (StateObserver() ? " " + StateObserver()() : ""));
}

void ProbeItem::SaveState(qv::Ref<Game::SavedState> record)
{
    PuzzleItem::SaveState(record);
    // Any other record class leaves `turns` unsaved.
    if (qv::Ref<ProbeItemState> s = qv::As<ProbeItemState>(record))
        s->Turns = turns;
}
void FloatSaveable::SaveState(qv::Ref<Game::SavedState> state)
{
    auto record = qv::Cast<FloatRecord>(state);
    // Without values the record keeps what CreateState gave it.
    if (values.IsNull())
        return;
    record->negativeZero = values->negativeZero;
    record->smallest = values->smallest;
    record->largest = values->largest;
    record->precise = values->precise;
    record->text = values->text;
}

void FloatSaveable::LoadState(qv::Ref<Game::SavedState> state, int32_t version)
{
    values = qv::As<FloatRecord>(state);
    // Noted before the raise below, so a load that throws still leaves its entry.
    SaveCalls().push_back("float load " + std::to_string(version));
    if (!values.IsNull() && !values->text.IsNull() && values->text->ToUtf8() == "raise")
        qv::ThrowInvalidOperation("the record says raise");
}
} // namespace GameTest
