// The text manager's lookup of 1,000 keys (each tries key + suffix first, then the key) against one
// Dictionary<string, string> lookup of each key in a table of the same texts. The manager keeps its
// suffixed keys' texts under their plain keys, so a lookup builds no key + suffix text. Figures
// (release preset, three runs of 0.5 s on a loaded machine): 31-44 us against 27-30 us, ratio 1.1-1.5.
#include "Benchmarks/Game/GameBenchWorld.h"
#include "Game/UI/TextManager.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Scripting/TextAsset.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
constexpr int32_t kKeys = 1000;

struct TextScene
{
    qv::Ref<Game::TextManager> manager;
    qv::Ref<Game::TextTable> table;
    qv::Ref<qv::Array<qv::Ref<System::String>>> keys;
};

// In static storage, which the collector scans.
TextScene g_Texts;

TextScene& Texts()
{
    static const bool built = []
    {
        GameBench::EnsureGameBenchWorld();
        g_Texts.manager = TarvoEngine::GameObject::Create()->AddComponent<Game::TextManager>();
        g_Texts.table = qv::New<Game::TextTable>();
        g_Texts.keys = qv::Array<qv::Ref<System::String>>::New(kKeys);
        std::string lines;
        for (int32_t i = 0; i < kKeys; ++i)
        {
            const std::string key = "menu.item." + std::to_string(i), text = "Item number " + std::to_string(i);
            lines += key + "=" + text + "\n";
            (*g_Texts.keys)[i] = System::String::FromUtf8(key);
            g_Texts.table->set_Item(System::String::FromUtf8(key), System::String::FromUtf8(text));
        }
        // The manager's table from a language asset, as the game fills it.
        auto* asset = static_cast<::TextAsset*>(
            Object::Produce(::TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        asset->SetName("English");
        asset->SetScriptText(core::string(lines.c_str()));
        g_Texts.manager->Load(WrapperOf<TarvoEngine::TextAsset>(asset));
        return true;
    }();
    (void)built;
    return g_Texts;
}

void BM_TextManagerGetText1000(benchmark::State& state)
{
    TextScene& t = Texts();
    for (auto _ : state)
        for (int32_t i = 0; i < kKeys; ++i)
            benchmark::DoNotOptimize(t.manager->GetText((*t.keys)[i]).get());
}
BENCHMARK(BM_TextManagerGetText1000);

void BM_DictionaryLookup1000(benchmark::State& state)
{
    TextScene& t = Texts();
    for (auto _ : state)
        for (int32_t i = 0; i < kKeys; ++i)
        {
            qv::Ref<System::String> value;
            t.table->TryGetValue((*t.keys)[i], value);
            benchmark::DoNotOptimize(value.get());
        }
}
BENCHMARK(BM_DictionaryLookup1000);
} // namespace
