// The managed GUI's hot calls against what they stand on: GUISkin.GetStyle over 20 names in mixed
// case against a Dictionary<string, GUIStyle> with the ordinal ignore-case comparer;
// GUIStyle.CalcSize through its internal call against the native style's CalcSize with a content
// converted once; Event.type and GUIUtility.GetControlID through their wrappers against the native
// event filter and GetControlID; GUI.Button in a repaint against GUIStyle.Draw of the same
// rectangle and content; TextEditor.MoveWordRight stepped across 100,000 characters against one
// letter-or-digit scan of them.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Managed/TarvoEngine/TextEditor.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Comparers.h"
#include "Platform/ClassLibrary/System/Text/StringExtras.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

// In a namespace of its own: the unity batch goes on with other benchmarks.
namespace GUIBench
{
namespace
{
constexpr int kGUIBenchNames = 20;
const char* const kGUIBenchLookups[kGUIBenchNames] = {"Box",
                                                      "BUTTON",
                                                      "toggle",
                                                      "Label",
                                                      "window",
                                                      "TextField",
                                                      "textarea",
                                                      "HorizontalSlider",
                                                      "verticalslider",
                                                      "horizontalsliderthumb",
                                                      "VerticalSliderThumb",
                                                      "horizontalscrollbar",
                                                      "scrollview",
                                                      "custom0",
                                                      "CUSTOM1",
                                                      "Custom2",
                                                      "custom3",
                                                      "verticalscrollbar",
                                                      "VERTICALSCROLLBARTHUMB",
                                                      "horizontalscrollbarthumb"};

using StyleTable = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<TarvoEngine::GUIStyle>>;

struct GUIBenchData
{
    qv::Ref<TarvoEngine::GUISkin> skin;
    qv::Ref<StyleTable> table;
    qv::Ref<qv::Array<qv::Ref<System::String>>> names;
    qv::Ref<TarvoEngine::GUIStyle> style;
    qv::Ref<TarvoEngine::GUIContent> content;
    qv::Ref<TarvoEngine::Event> event;
};

int g_GUIBenchNativeObject = 0;

GUIBenchData& Data()
{
    static GUIBenchData* data = []
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        for (qv::InternalCallTableFn table :
             {&GUIStyleInternalCalls, &GUIStyleStateInternalCalls, &RectOffsetInternalCalls, &EventInternalCalls,
              &GUIUtilityInternalCalls, &GUISettingsInternalCalls})
            qv::RegisterInternalCalls(table);
        CreateGUIStates();
        auto* d = static_cast<GUIBenchData*>(qv::Heap::AllocRoot(sizeof(GUIBenchData)));
        new (d) GUIBenchData();
        // A skin without the engine: made uninitialised, given a stand-in native object (never
        // read on a hit) and its styles.
        d->skin = qv::Cast<TarvoEngine::GUISkin>(qv::NewUninit(&TarvoEngine::GUISkin::s_Type));
        SetCachedNativePointer(d->skin.get(), &g_GUIBenchNativeObject);
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::GUIStyle>>> custom = qv::Array<qv::Ref<TarvoEngine::GUIStyle>>::New(4);
        for (int i = 0; i < 4; ++i)
        {
            (*custom)[i] = qv::New<TarvoEngine::GUIStyle>();
            (*custom)[i]->set_name(System::String::FromUtf8("custom" + std::to_string(i)));
        }
        d->skin->set_customStyles(custom);
        d->table = qv::New<StyleTable>(System::StringComparer::get_OrdinalIgnoreCase());
        qv::Ref<System::Collections::Generic::IEnumerator<qv::Ref<TarvoEngine::GUIStyle>>> e = d->skin->GetEnumerator();
        while (e->MoveNext())
        {
            qv::Ref<TarvoEngine::GUIStyle> style = qv::Cast<TarvoEngine::GUIStyle>(e->get_Current());
            d->table->set_Item(style->get_name(), style);
        }
        d->names = qv::Array<qv::Ref<System::String>>::New(kGUIBenchNames);
        for (int i = 0; i < kGUIBenchNames; ++i)
            (*d->names)[i] = System::String::FromUtf8(kGUIBenchLookups[i]);
        d->style = qv::New<TarvoEngine::GUIStyle>();
        d->style->get_padding()->set_left(3);
        d->content = qv::New<TarvoEngine::GUIContent>(System::String::FromUtf8("Play again"));
        d->event = qv::New<TarvoEngine::Event>(0);
        d->event->set_type(TarvoEngine::EventType::MouseDown);
        // The collector does not finalize at exit: the native records are freed here.
        std::atexit(
            []
            {
                GUIBenchData& held = Data();
                qv::Ref<System::Collections::Generic::IEnumerator<qv::Ref<TarvoEngine::GUIStyle>>> styles =
                    held.skin->GetEnumerator();
                while (styles->MoveNext())
                    styles->get_Current()->Finalize();
                TarvoEngine::GUISkin::get_error()->Finalize();
                held.style->Finalize();
                held.event->Finalize();
                TarvoEngine::GUIStyle::get_none()->Finalize();
                DestroyGUIStates();
            });
        return d;
    }();
    return *data;
}

void BM_GUISkinGetStyle(benchmark::State& state)
{
    GUIBenchData& d = Data();
    intptr_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kGUIBenchNames; ++i)
            sum += reinterpret_cast<intptr_t>(d.skin->GetStyle((*d.names)[i]).get());
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kGUIBenchNames);
}
BENCHMARK(BM_GUISkinGetStyle);

// Baseline: the same lookups in an ordinal ignore-case dictionary.
void BM_StyleDictionaryIgnoreCase(benchmark::State& state)
{
    GUIBenchData& d = Data();
    intptr_t sum = 0;
    for (auto _ : state)
        for (int i = 0; i < kGUIBenchNames; ++i)
        {
            qv::Ref<TarvoEngine::GUIStyle> style;
            d.table->TryGetValue((*d.names)[i], style);
            sum += reinterpret_cast<intptr_t>(style.get());
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kGUIBenchNames);
}
BENCHMARK(BM_StyleDictionaryIgnoreCase);

void BM_GUIStyleCalcSize(benchmark::State& state)
{
    GUIBenchData& d = Data();
    float sum = 0;
    for (auto _ : state)
        sum += d.style->CalcSize(d.content).x;
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GUIStyleCalcSize);

// Baseline: the native style's CalcSize on a content converted once.
void BM_NativeGUIStyleCalcSize(benchmark::State& state)
{
    GUIBenchData& d = Data();
    const ::GUIStyle& style = *reinterpret_cast<const ::GUIStyle*>(d.style->GetNativeOperation());
    GUIContent content;
    content.text = UTF16String("Play again", kMemEditorGui);
    float sum = 0;
    for (auto _ : state)
        sum += style.CalcSize(GetGUIState(0), content).x;
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NativeGUIStyleCalcSize);

void BM_ManagedEventType(benchmark::State& state)
{
    GUIBenchData& d = Data();
    int32_t sum = 0;
    for (auto _ : state)
        sum += static_cast<int32_t>(d.event->get_type());
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ManagedEventType);

// Baseline: the native filter on the record.
void BM_NativeFilterEventType(benchmark::State& state)
{
    GUIBenchData& d = Data();
    const InputEvent& event = *reinterpret_cast<const InputEvent*>(d.event->GetNativeOperation());
    int32_t sum = 0;
    for (auto _ : state)
        sum += FilterEventType(GetGUIState(event.displayIndex), event);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NativeFilterEventType);

void BM_ManagedGetControlID(benchmark::State& state)
{
    Data();
    int32_t sum = 0;
    for (auto _ : state)
        sum += TarvoEngine::GUIUtility::GetControlID(7, TarvoEngine::FocusType::Passive);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ManagedGetControlID);

// Baseline: the native GetControlID of the current state.
void BM_NativeGetControlID(benchmark::State& state)
{
    Data();
    int32_t sum = 0;
    for (auto _ : state)
        sum += GetControlID(GetCurrentGUIState(), 7, kGUIFocusPassive);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NativeGetControlID);

// A button in a repaint pass, as OnGUI runs it: the repaint event current, inside one control-ID
// pass (the same call in the same place keeps its ID).
struct ButtonPass
{
    ControlIDState ids;
    ButtonPass()
    {
        GUIBenchData& d = Data();
        qv::RegisterInternalCalls(&GUIInternalCalls);
        d.event->set_type(TarvoEngine::EventType::Repaint);
        TarvoEngine::Event::S().s_Current = d.event;
        BeginControlIDPass(GetGUIState(0), ids);
    }
    ~ButtonPass()
    {
        EndControlIDPass(GetGUIState(0));
        TarvoEngine::Event::S().s_Current = nullptr;
        Data().event->set_type(TarvoEngine::EventType::MouseDown);
    }
    ButtonPass(const ButtonPass&) = delete;
    ButtonPass& operator=(const ButtonPass&) = delete;
};

void BM_GUIButtonRepaint(benchmark::State& state)
{
    GUIBenchData& d = Data();
    ButtonPass pass;
    const TarvoEngine::Rect rect{10, 10, 120, 30};
    int32_t sum = 0;
    for (auto _ : state)
    {
        pass.ids.cursor = 0;
        sum += TarvoEngine::GUI::Button(rect, d.content, d.style) ? 1 : 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GUIButtonRepaint);

// Baseline: GUIStyle.Draw of the same rectangle and content with a control ID.
void BM_GUIStyleDrawRepaint(benchmark::State& state)
{
    GUIBenchData& d = Data();
    ButtonPass pass;
    const TarvoEngine::Rect rect{10, 10, 120, 30};
    for (auto _ : state)
        d.style->Draw(rect, d.content, 5);
    benchmark::ClobberMemory();
}
BENCHMARK(BM_GUIStyleDrawRepaint);

// A text of 100,000 characters: words of letters, digits and apostrophes between spaces and
// punctuation.
qv::Ref<System::String> WordText()
{
    std::u16string text;
    const char16_t* const pieces[] = {u"word", u" ", u"it's", u", ", u"42", u"  ", u"tarvo", u". "};
    for (int i = 0; text.size() < 100000; ++i)
        text += pieces[i % 8];
    text.resize(100000);
    return System::String::FromUtf16(text);
}

void BM_TextEditorMoveWordRight(benchmark::State& state)
{
    Data();
    qv::Ref<TarvoEngine::TextEditor> editor = qv::New<TarvoEngine::TextEditor>();
    editor->set_text(WordText());
    int64_t steps = 0;
    for (auto _ : state)
    {
        editor->MoveTextStart();
        while (editor->get_cursorIndex() < 100000)
        {
            editor->MoveWordRight();
            ++steps;
        }
    }
    benchmark::DoNotOptimize(steps);
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_TextEditorMoveWordRight);

// Baseline: one pass over the same text with the class library's letter-or-digit test.
void BM_LetterOrDigitScan(benchmark::State& state)
{
    Data();
    qv::Ref<System::String> text = WordText();
    int64_t letters = 0;
    for (auto _ : state)
    {
        const char16_t* chars = text->Chars();
        for (int32_t i = 0; i < text->Length(); ++i)
            letters += System::Char::IsLetterOrDigit(chars[i]) ? 1 : 0;
        benchmark::DoNotOptimize(letters);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LetterOrDigitScan);
} // namespace
} // namespace GUIBench
