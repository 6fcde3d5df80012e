#pragma once
// The UI suites' fixture: the application home in a fresh folder (preferences and the persistent
// data folder are the test's own), the preference keys of the text and sound tools cleared, and
// named text assets made from bytes.
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Device.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Bindings/DeviceBindings.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/GameTestWorld.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GameTest
{
// Counts the relocalise messages its object hears and keeps the last argument.
#define GAME_TEST_LOCALIZE_PROBE_FIELDS(F)                                                                             \
    F(public, int32_t, calls, )                                                                                        \
    F(public, qv::Ref<System::Object>, last, )
class LocalizeProbe final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LocalizeProbe, TarvoEngine::GameBehaviour)
    QV_FIELDS(LocalizeProbe, GAME_TEST_LOCALIZE_PROBE_FIELDS)
  public:
    void OnLocalize(qv::Ref<System::Object> manager)
    {
        ++calls;
        last = manager;
    }
};
#undef GAME_TEST_LOCALIZE_PROBE_FIELDS

// The preferences of the UI suites: one map, typed by the text stored (the shell's store is not
// part of these suites' world).
std::map<std::string, std::string>& UiPreferences();
// The shell queries with the preference entries over UiPreferences().
ScriptingShellQueries UiShellQueries();

// Registers the probe into the test assembly (once).
void EnsureUiTestTypes();

class UiFixture : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        EnsureUiTestTypes();
        UiPreferences().clear();
        m_Queries.emplace(&SetScriptingShellQueries, UiShellQueries(), GetScriptingShellQueries());
        ASSERT_FALSE(m_Temp.Path().empty());
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Temp.Path().c_str());
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        for (::TextAsset* asset : m_Assets)
            DestroySingleObject(asset);
        m_Home.reset();
        m_Queries.reset();
    }
    // A text asset of that object name holding the bytes.
    qv::Ref<TarvoEngine::TextAsset> Asset(const char* name, const std::string& bytes)
    {
        auto* asset = static_cast<::TextAsset*>(
            Object::Produce(::TypeOf<::TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(asset);
        asset->SetName(name);
        asset->SetScriptText(core::string(bytes.data(), bytes.size()));
        return WrapperOf<TarvoEngine::TextAsset>(asset);
    }
    static qv::Ref<qv::Array<uint8_t>> Bytes(const std::string& s)
    {
        qv::Ref<qv::Array<uint8_t>> a = qv::Array<uint8_t>::New(int32_t(s.size()));
        std::copy(s.begin(), s.end(), a->Data());
        return a;
    }
    // The class name of the managed exception f raises, "" when none.
    static std::string RaisedBy(const std::function<void()>& f)
    {
        qv::Ref<System::Exception> e = qv::Catch(f);
        return e.IsNull() ? "" : e->GetClass()->name;
    }
    std::string DataFolder() const { return TarvoEngine::Application::get_persistentDataPath()->ToUtf8(); }

    TemporaryFolder m_Temp;

  private:
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
    std::optional<ScopedGlobal<ScriptingShellQueries>> m_Queries;
    std::vector<::TextAsset*> m_Assets;
};
} // namespace GameTest
