/*
 * Drives scene changes as a state machine kept in loadKind. A request sets the level index, the
 * mode and loadKind; BeginLoad waits for the loading screen and StartLoad picks the target. Update
 * then polls two asynchronous loads in turn, the loader scene and the target, and FinishLoad
 * checks the result and fades the screen out. FailLevel turns a failed level into a front end
 * load. ApplyPendingLoad decides about saved state from loadKind and newGame, so they must still
 * hold the request's values then. RecordLevelCompleted writes the slot that AdvanceAfterLevelEnd
 * reads, so it has to come first.
 */
#include "Game/Core/LevelLoader.h"

#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/DepthBlurEffect.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/UI/LanguageManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>

QV_DEFINE_TYPE_FULL(Game::LevelEntry, "", "LevelEntry", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable | qv::kTypeAttrSealed)
{
}
QV_DEFINE_TYPE(Game::GameStartup, "", "GameStartup") {}
QV_DEFINE_TYPE(Game::LevelLoader, "", "LevelLoader")
{
    // The string is the registered name and is independent of the C++ symbol, so renaming a method
    // here does not rename it for lookups by name. The four engine messages are registered as
    // private although the header declares them public.
    t.Method<&LevelLoader::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&LevelLoader::NewGame>("NewGame");
    t.Method<&LevelLoader::ContinueGame>("ContinueGame");
    t.Method<&LevelLoader::PlayLevel>("PlayLevel");
    t.Method<&LevelLoader::ResetSlot>("ResetSlot");
    t.Method<&LevelLoader::ReturnToMenu>("ReturnToMenu");
    t.Method<&LevelLoader::RestartLevel>("RestartLevel");
    t.Method<&LevelLoader::SkipLevel>("SkipLevel");
    t.Method<&LevelLoader::AdvanceAfterLevelEnd>("AdvanceAfterLevelEnd");
    t.Method<&LevelLoader::LogInputBlocks>("LogInputBlocks");
    t.Method<&LevelLoader::StartCampaignAt>("StartCampaignAt");
}

namespace Game
{
namespace
{
namespace L = GraphRuntimeLiterals;

qv::Ref<System::String> LoaderText(const std::string& s)
{
    return System::String::FromUtf8("LevelLoader: " + s);
}

// Queues the unloading of unused assets; the handle's reference is given back at once (the loading
// queue keeps its own), not left to the collector, which may not come before the player's end.
void UnloadUnusedAssets()
{
    if (qv::Ref<TarvoEngine::AsyncOperation> operation = TarvoEngine::Resources::UnloadUnusedAssets())
        operation->Finalize();
}

// A negative slot level is reported and read as level 0.
int32_t SlotLevelOrFirst()
{
    // Without a progress object the level reads as 0, so callers get an index that is zero or more
    // in every case. It may still lie past the end of the level list; SceneOf finds that out
    // later.
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    const int32_t level = gp.IsNull() ? 0 : gp->get_CurrentLevel();
    GameDebug::Assert(level >= 0, LoaderText("the slot's current level is " + std::to_string(level)));
    return level < 0 ? 0 : level;
}
} // namespace

void GameStartup::Initialise()
{
    GameDebug::SetEnabled(false);
    // AddDebugPages tests this same flag later in Awake, so it adds no pages unless something
    // between the two calls has set the flag again.
    DebugMenu::set_Exists(false);
    S().s_IsInitialised = true;
}

// -- lifecycle ------------------------------------------------------------------------------------

void LevelLoader::Awake()
{
    GameStartup::Initialise();
    qv::Ref<LevelLoader> existing = S().s_Instance;
    GameDebug::Assert(existing.IsNull(), QV_STR(u"LevelLoader: an instance exists already"));
    // The front end brings a copy each time it loads; the running loader (and its load) stays.
    if (!existing.IsNull() && existing.get() != this && qv::IsLive(existing.get()))
    {
        GameDebug::Warn(QV_STR(u"LevelLoader: a second loader is removed"), get_gameObject());
        TarvoEngine::Object::Destroy(get_gameObject());
        // Leaving here keeps the copy from replacing s_Instance and from adding debug pages.
        return;
    }
    // The loader has to outlive the scene it sits in, because its own Update carries the load on
    // after the loader scene has replaced that scene.
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    S().s_Instance = this;
    DebugMenu::Create(get_gameObject());
    AddDebugPages();
}

void LevelLoader::Start()
{
    // After every Awake of the scene, so managers placed in it are found, not made twice. The save
    // manager first: the progress asks it whether it writes before every scan.
    if (SaveManager::get_Instance().IsNull())
        TarvoEngine::GameObject::Create(QV_STR(u"Save Manager"))->AddComponent<SaveManager>();
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    // The progress component goes on the loader's own object, which is kept across scene loads, so
    // it persists together with the loader.
    if (gp.IsNull())
        gp = get_gameObject()->AddComponent<GameProgress>();
    gp->Reinitialise(false);
    // The language is the text manager's; a failure there must not stop the loader.
    try
    {
        LanguageManager::Init();
    }
    catch (System::Exception* e)
    {
        GameDebug::Warn(
            System::String::Concat(QV_STR(u"LevelLoader: the language cannot be chosen: "), e->get_Message()),
            get_gameObject());
    }
}

void LevelLoader::OnDestroy()
{
    // A surplus copy removed in Awake also gets this message. Without the comparison its
    // destruction would clear the reference to the loader that is still running.
    if (S().s_Instance.get() == this)
        S().s_Instance = nullptr;
}

void LevelLoader::AddDebugPages()
{
    if (!DebugMenu::get_Exists() || DebugMenu::get_Instance().IsNull() || levels.IsNull())
        return;
    // Both pages list the same labels and differ in the callback: one plays the level alone, the
    // other starts the campaign there. GetOrAddPage and the FindItem tests keep a second call from
    // adding entries twice.
    playPage = DebugMenu::get_Instance()->GetOrAddPage(L::LevelMenuPlayPage());
    campaignPage = DebugMenu::get_Instance()->GetOrAddPage(L::LevelMenuCampaignPage());
    qv::Ref<DebugMenuItem::Callback> play = qv::MakeDelegate<DebugMenuItem::Callback, &LevelLoader::OnPlayItem>();
    qv::Ref<DebugMenuItem::Callback> campaign =
        qv::MakeDelegate<DebugMenuItem::Callback, &LevelLoader::OnCampaignItem>();
    for (int32_t i = 0; i < levels->Length(); ++i)
    {
        qv::Ref<LevelEntry> entry = levels->Data()[i];
        // Looking in the play page alone is enough, since the two pages are filled in pairs. When
        // two entries share a label only the first gets an item, which agrees with IndexOfLabel
        // returning the first match.
        if (entry.IsNull() || entry->label.IsNull() || !playPage->FindItem(entry->label).IsNull())
            continue;
        playPage->AddItem(qv::New<DebugMenuItem>(entry->label, play));
        campaignPage->AddItem(qv::New<DebugMenuItem>(entry->label, campaign));
    }
    if (DebugMenu::get_Instance()->FindItem(L::LevelMenuFrontEnd()).IsNull())
        DebugMenu::get_Instance()->AddItem(qv::New<DebugMenuItem>(
            L::LevelMenuFrontEnd(), qv::MakeDelegate<DebugMenuItem::Callback, &LevelLoader::OnFrontEndItem>()));
}

// Turns a menu label back into a list index; the first match wins. A miss is logged here and gives
// -1, so the callers only have to test for a result of zero or more.
int32_t LevelLoader::IndexOfLabel(qv::Ref<System::String> label) const
{
    if (!levels.IsNull())
        for (int32_t i = 0; i < levels->Length(); ++i)
            if (!levels->Data()[i].IsNull() && System::String::Equals(levels->Data()[i]->label, label))
                return i;
    TarvoEngine::Debug::LogError(System::String::Concat(QV_STR(u"LevelLoader: no level is labelled \""), label,
                                                        QV_STR(u"\"; nothing is loaded")));
    return -1;
}

DebugMenuAction LevelLoader::OnPlayItem(qv::Ref<DebugMenuItem> item)
{
    // The menu callbacks are static and look the loader up when they run, so an item holds no
    // reference to a particular loader and does nothing once there is none.
    qv::Ref<LevelLoader> loader = get_Instance();
    if (!loader.IsNull() && !item.IsNull())
        if (const int32_t i = loader->IndexOfLabel(item->get_Name()); i >= 0)
            loader->PlayLevel(i);
    return DebugMenuAction::Close;
}

DebugMenuAction LevelLoader::OnCampaignItem(qv::Ref<DebugMenuItem> item)
{
    qv::Ref<LevelLoader> loader = get_Instance();
    if (!loader.IsNull() && !item.IsNull())
        if (const int32_t i = loader->IndexOfLabel(item->get_Name()); i >= 0)
            loader->StartCampaignAt(i);
    return DebugMenuAction::Close;
}

DebugMenuAction LevelLoader::OnFrontEndItem(qv::Ref<DebugMenuItem>)
{
    if (qv::Ref<LevelLoader> loader = get_Instance())
        loader->ReturnToMenu();
    return DebugMenuAction::Close;
}

// -- loading --------------------------------------------------------------------------------------

qv::Ref<System::String> LevelLoader::SceneOf(int32_t index) const
{
    if (levels.IsNull() || index < 0 || index >= levels->Length() || levels->Data()[index].IsNull())
        return nullptr;
    return levels->Data()[index]->sceneName;
}

void LevelLoader::OnLoadingScreenShown()
{
    if (qv::Ref<LevelLoader> loader = get_Instance())
        loader->StartLoad();
}

void LevelLoader::OnLoadingScreenHidden()
{
    // The request ends here, not when the scene arrives. Until the fade-out is over get_IsLoading
    // stays true, and WillRestoreLevelState can still tell a level loaded afresh from a continued
    // one.
    if (qv::Ref<LevelLoader> loader = get_Instance())
        loader->loadKind = kLoadNothing;
}

// Expects loadKind, and for a level m_CurrentLevelIndex, to be set already. With a loading screen
// StartLoad runs later, from the fade-in callback, and reads the fields as they are then; without
// one it runs at once.
void LevelLoader::BeginLoad()
{
    qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance();
    if (!screen.IsNull())
        screen->FadeIn(qv::MakeDelegate<LoadingScreen::Callback, &LevelLoader::OnLoadingScreenShown>());
    else
        StartLoad();
}

void LevelLoader::StartLoad()
{
    switch (loadKind)
    {
    case kLoadFrontEnd:
        targetScene = L::FrontEndScene();
        break;
    case kLoadLevel:
    case kLoadLevelAfresh:
        targetScene = SceneOf(m_CurrentLevelIndex);
        // The target is checked before the loader scene is requested, so an unlisted level fails
        // without that detour. With 10 levels, index 10 reports that level 10 is not in the list
        // (10 levels), because the last index 9 plus 1 gives the count.
        if (targetScene.IsNull() || targetScene->Length() == 0)
        {
            FailLevel(targetScene, "level " + std::to_string(m_CurrentLevelIndex) + " is not in the level list (" +
                                       std::to_string(get_LastLevelIndex() + 1) + " levels)");
            return;
        }
        break;
    case kLoadNothing:
        TarvoEngine::Debug::LogError(QV_STR(u"LevelLoader: a load began with nothing to load"));
        targetScene = L::FallbackScene();
        break;
    default:
        break;
    }
    // Must be set before LoadScene, which reads it on failure to tell which of the two steps went
    // wrong.
    loadingLoaderScene = true;
    LoadScene(L::LoaderScene());
}

void LevelLoader::LoadScene(qv::Ref<System::String> scene)
{
    // Each step starts its own clock, so the loader scene and the target may each take up to the
    // full timeout. Real time is used, so a paused or slowed game clock does not stretch the
    // limit.
    loadStartTime = TarvoEngine::Time::get_realtimeSinceStartup();
    loadOperation = TarvoEngine::Application::LoadLevelAsync(scene);
    if (!loadOperation.IsNull())
        return;
    // Remembered before the flag is cleared: if the loader scene is the one that fails, the error
    // should still name the level that was wanted, while the reason names the scene the build
    // lacks.
    const bool wasLoader = loadingLoaderScene;
    loadingLoaderScene = false;
    if (loadKind == kLoadLevel || loadKind == kLoadLevelAfresh)
        FailLevel(wasLoader ? targetScene : scene, "the build has no scene \"" + System::Utf8OrEmpty(scene) + "\"");
    else
    {
        // The front end itself cannot load: nothing is left to fall back to.
        TarvoEngine::Debug::LogError(
            LoaderText("the scene \"" + System::Utf8OrEmpty(scene) + "\" cannot be loaded; loading stops"));
        loadKind = kLoadNothing;
        if (qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance())
            screen->FadeOut(nullptr);
    }
}

// Recovers from a failed level by loading the front end instead. It cannot go round in circles:
// loadKind becomes kLoadFrontEnd, and a failure of that kind stops in LoadScene or Update without
// coming back here.
void LevelLoader::FailLevel(qv::Ref<System::String> scene, const std::string& reason)
{
    TarvoEngine::Debug::LogError(
        System::String::FromUtf8("Level \"" + System::Utf8OrEmpty(scene) + "\" cannot be loaded: " + reason));
    loadOperation = nullptr;
    loadingLoaderScene = false;
    targetScene = nullptr;
    // No callback is passed. OnLoadingScreenHidden would set loadKind to kLoadNothing at the end
    // of this fade, possibly while the front end load started below is still running.
    if (qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance())
        screen->FadeOut(nullptr);
    // Set here whatever the mode was, so a campaign level that fails also returns with the single
    // level reason.
    returnReason = kReturnSingleLevel;
    loadKind = kLoadFrontEnd;
    StartLoad();
}

void LevelLoader::Update()
{
    // The operation doubles as the busy flag: it is null when nothing is loading, and also while a
    // request still waits for the loading screen to fade in.
    if (loadOperation.IsNull())
        return;
    if (!loadOperation->get_isDone())
    {
        if (TarvoEngine::Time::get_realtimeSinceStartup() - loadStartTime > kLoadTimeoutSeconds)
        {
            if (loadKind == kLoadLevel || loadKind == kLoadLevelAfresh)
                FailLevel(loadingLoaderScene ? targetScene : SceneOf(m_CurrentLevelIndex), "the load never finished");
            else
            {
                TarvoEngine::Debug::LogError(LoaderText("the front end's load never finished; loading stops"));
                loadOperation = nullptr;
                loadKind = kLoadNothing;
            }
        }
        return;
    }
    // Given back now, as the unloading's handle is.
    loadOperation->Finalize();
    // Cleared before the next step, because LoadScene stores a new operation in the same field and
    // FinishLoad must leave Update idle.
    loadOperation = nullptr;
    if (loadingLoaderScene)
    {
        // Runs between the two scenes, when the previous scene has been replaced by the loader
        // scene and the target has not yet brought in its own assets.
        UnloadUnusedAssets();
        loadingLoaderScene = false;
        // The name is taken out before the field is emptied. During the second step
        // get_TargetScene therefore gives an empty string, and error messages get the level's
        // scene from SceneOf instead.
        qv::Ref<System::String> scene = targetScene;
        targetScene = System::String::Empty();
        LoadScene(scene);
        return;
    }
    FinishLoad();
}

void LevelLoader::FinishLoad()
{
    // A finished operation does not prove that the level is usable, so the controller is the test.
    // The front end is exempt, as it is no level.
    if ((loadKind == kLoadLevel || loadKind == kLoadLevelAfresh) && GameController::get_Instance().IsNull())
    {
        FailLevel(SceneOf(m_CurrentLevelIndex), "the scene holds no game controller (a missing or damaged file)");
        return;
    }
    qv::Ref<System::String> scene = loadKind == kLoadFrontEnd ? L::FrontEndScene() : SceneOf(m_CurrentLevelIndex);
    TarvoEngine::Debug::Log(LoaderText("\"" + System::Utf8OrEmpty(scene) + "\" is in at frame " +
                                       std::to_string(TarvoEngine::Time::get_frameCount())));
    qv::Ref<LoadingScreen> screen = LoadingScreen::get_Instance();
    if (!screen.IsNull())
        screen->FadeOut(qv::MakeDelegate<LoadingScreen::Callback, &LevelLoader::OnLoadingScreenHidden>());
    else
        loadKind = kLoadNothing;
    UnloadUnusedAssets();
}

// -- what the game asks for -----------------------------------------------------------------------

void LevelLoader::NewGame()
{
    // A level played alone (started without the front end) saves nothing: the campaign starts
    // before the new game's save is asked for.
    singleLevelMode = 0;
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
    {
        // Has to come before ContinueGame, which takes the level from the slot and not from an
        // argument.
        gp->SetCurrentLevel(0);
        gp->RequestSave();
    }
    ContinueGame();
    // Set last because ContinueGame clears it. It is still in time: the scene loads
    // asynchronously, and ApplyPendingLoad reads the flag only once the level runs.
    newGame = true;
}

void LevelLoader::ContinueGame()
{
    m_CurrentLevelIndex = SlotLevelOrFirst();
    newGame = false;
    singleLevelMode = 0;
    // A slot saved in a level the list no longer holds starts the campaign's first level afresh
    // rather than failing the load: its saved state belongs to no scene of this build.
    if (qv::Ref<System::String> scene = SceneOf(m_CurrentLevelIndex); scene.IsNull() || scene->Length() == 0)
    {
        GameDebug::Warn(LoaderText("the slot's level " + std::to_string(m_CurrentLevelIndex) +
                                   " is not in the level list; the slot starts at the first level's beginning"),
                        this);
        // For example, a slot at level 12 with a list of 10 goes to level 0. RestartLevel writes
        // that to the slot, since the mode is already campaign. If the list is empty, level 0
        // fails in StartLoad and the front end comes back, so this does not repeat.
        m_CurrentLevelIndex = 0;
        RestartLevel();
        return;
    }
    loadKind = kLoadLevel;
    BeginLoad();
}

void LevelLoader::PlayLevel(int32_t index)
{
    TarvoEngine::Debug::Log(LoaderText("level " + std::to_string(index) + " is played alone from frame " +
                                       std::to_string(TarvoEngine::Time::get_frameCount())));
    // The index is not checked here; StartLoad does that and falls back to the front end. Mode 1
    // keeps RecordLevelCompleted and RestartLevel from writing to the slot and rules out restoring
    // saved state.
    m_CurrentLevelIndex = index;
    singleLevelMode = 1;
    loadKind = kLoadLevel;
    BeginLoad();
}

void LevelLoader::ResetSlot()
{
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
        gp->ResetCurrentSlotProgress();
}

void LevelLoader::ReturnToMenu()
{
    // The reason is taken from the mode at the time of the request and must be set before the
    // load, as the front end reads it on arrival.
    returnReason = singleLevelMode != 0 ? kReturnSingleLevel : kReturnLeftCampaign;
    loadKind = kLoadFrontEnd;
    BeginLoad();
    if (qv::Ref<SaveManager> saver = SaveManager::get_Instance())
        saver->FlushSlotToCloud(false);
}

void LevelLoader::ReturnToMenuAfterSaveChange()
{
    returnReason = kReturnSaveChanged;
    loadKind = kLoadFrontEnd;
    BeginLoad();
}

void LevelLoader::RestartLevel()
{
    // Only the campaign owns slot data. The level's progress is cleared first, then the level is
    // set as current and the slot saved, and the cloud flush follows so that it comes after the
    // new save.
    if (singleLevelMode == 0)
    {
        if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
        {
            gp->ClearCurrentLevel();
            gp->SetCurrentLevel(m_CurrentLevelIndex);
            gp->SaveCurrentSlot(false);
        }
        if (qv::Ref<SaveManager> saver = SaveManager::get_Instance())
            saver->FlushSlotToCloud(true);
    }
    // This kind makes WillRestoreLevelState false, so the level starts from its beginning even in
    // the campaign.
    loadKind = kLoadLevelAfresh;
    BeginLoad();
}

void LevelLoader::SkipLevel()
{
    // Set before EndLevel, so the flag is already there if ending the level leads straight to
    // RecordLevelCompleted, which consumes it.
    skipRequested = true;
    if (qv::Ref<GameController> controller = GameController::get_Instance())
        controller->EndLevel();
}

void LevelLoader::RecordLevelCompleted()
{
    if (singleLevelMode != 0)
        return;
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    if (gp.IsNull())
        return;
    const int32_t last = get_LastLevelIndex();
    // The furthest level never drops when an earlier level is replayed, and is then capped to the
    // list. With last 9, finishing level 4 with furthest 7 keeps 7, while a stored 12 comes down
    // to 9.
    gp->SetFurthestLevel(std::max(m_CurrentLevelIndex, gp->get_FurthestLevel()));
    gp->SetFurthestLevel(std::min(last, gp->get_FurthestLevel()));
    const bool wasLast = m_CurrentLevelIndex == last;
    if (wasLast)
        gp->ClearCurrentLevel();
    else
        gp->SetCurrentLevel(m_CurrentLevelIndex + 1);
    if (skipRequested)
    {
        skipRequested = false;
        // A skip starts the next load itself. From level 4 the slot was just set to 5; the index
        // follows to 5, and RestartLevel clears, saves and loads that level, so the save below is
        // not needed on this path.
        ++m_CurrentLevelIndex;
        RestartLevel();
        return;
    }
    gp->SaveCurrentSlot(false);
    if (wasLast)
        if (qv::Ref<SaveManager> saver = SaveManager::get_Instance())
            saver->FlushSlotToCloud(true);
}

void LevelLoader::AdvanceAfterLevelEnd()
{
    qv::Ref<GameProgress> gp = GameProgress::get_Instance();
    if (singleLevelMode != 0)
        returnReason = kReturnSingleLevel;
    else if (m_CurrentLevelIndex >= get_LastLevelIndex() && (gp.IsNull() || gp->get_CurrentLevel() < 0))
        returnReason = kReturnCampaignDone;
    else
    {
        m_CurrentLevelIndex = SlotLevelOrFirst();
        singleLevelMode = 0;
        loadKind = kLoadLevel;
        BeginLoad();
        return;
    }
    loadKind = kLoadFrontEnd;
    BeginLoad();
}

void LevelLoader::ApplyPendingLoad()
{
    qv::Ref<SaveManager> saver = SaveManager::get_Instance();
    // Comes before any restoring and also happens for a level played alone, which returns no state
    // from the slot.
    if (!saver.IsNull())
        saver->CollectSaveables();
    if (singleLevelMode != 0 && singleLevelMode != 1)
        return;
    // The order of the conditions matters, because LoadCurrentLevelState does the restoring and
    // must run only when state is wanted and a save manager exists. If it fails without the state
    // being marked unreadable, the level simply carries on.
    if (WillRestoreLevelState() && !saver.IsNull() && !saver->LoadCurrentLevelState() &&
        saver->get_LevelStateUnreadable())
    {
        // The slot's checkpoints without the state they were saved with would resume the level's
        // graph into a scene that never reached them: the level starts again from its beginning.
        // The file's fault is the one warning (where it was read).
        TarvoEngine::Debug::Log(LoaderText("the slot's level state cannot be read; the level starts again"));
        newGame = false;
        // This cannot loop: the restart loads with kLoadLevelAfresh, so the next pass skips the
        // restore.
        RestartLevel();
        return;
    }
    // The flag is used up only after WillRestoreLevelState has read it. Cleared earlier, a new
    // game would try to restore saved state; left set, later continued levels would not restore
    // theirs.
    newGame = false;
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<System::String> scene = SceneOf(m_CurrentLevelIndex);
    const bool matches = !controller.IsNull() && System::String::Equals(scene, controller->get_CurrentLevelName());
    GameDebug::Assert(matches, System::String::Concat(QV_STR(u"LevelLoader: the level list's scene \""), scene,
                                                      QV_STR(u"\" is not the controller's level")));
    if (!matches)
        GameDebug::Warn(
            LoaderText("the level list's scene \"" + System::Utf8OrEmpty(scene) + "\" is not the controller's level"),
            controller.IsNull() ? nullptr : controller->get_gameObject());
}

void LevelLoader::LogInputBlocks(qv::Ref<System::String> moment)
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    // IsLive is used because a reference may be non-null while the engine object behind it is
    // already destroyed. The -1 tells a missing controller from one with 0 blocks.
    const int32_t blocks = qv::IsLive(controller.get()) ? controller->InputBlockCount() : -1;
    const int32_t replaced = qv::IsLive(fader.get()) ? fader->get_ReplacedFades() : 0;
    TarvoEngine::Debug::Log(LoaderText("input blocks " + std::to_string(blocks) + ", fades replaced " +
                                       std::to_string(replaced) + " at " + System::Utf8OrEmpty(moment)));
    // Outside a level (the front end): why the loader came back.
    if (!qv::IsLive(controller.get()))
        TarvoEngine::Debug::Log(LoaderText("no level, return reason " + std::to_string(returnReason) + " at " +
                                           System::Utf8OrEmpty(moment)));
    qv::Ref<Goggles> goggles = Goggles::get_Instance();
    if (!qv::IsLive(goggles.get()))
        return;
    qv::Ref<HUD> hud = HUD::get_Instance();
    const bool button =
        qv::IsLive(hud.get()) && qv::IsLive(hud->GogglesButton.get()) && hud->GogglesButton->get_activeSelf();
    qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
    qv::Ref<DepthBlurEffect> blur = qv::IsLive(camera.get()) ? camera->GetComponent<DepthBlurEffect>() : nullptr;
    const char* blurred = !qv::IsLive(blur.get()) ? "none" : blur->get_enabled() ? "on" : "off";
    TarvoEngine::Debug::Log(LoaderText(std::string("eyepiece ") + (goggles->IsOn() ? "on" : "off") + ", button " +
                                       (button ? "shown" : "hidden") + ", depth blur " + blurred + " at " +
                                       System::Utf8OrEmpty(moment)));
}

void LevelLoader::FindCurrentLevel()
{
    singleLevelMode = 1;
    // Starts from -1, so a level missing from the list stays recognisable, and SceneOf(-1) then
    // gives null. The loop does not stop at a match, so the last of several entries with the same
    // scene wins.
    m_CurrentLevelIndex = -1;
    qv::Ref<GameController> controller = GameController::get_Instance();
    qv::Ref<System::String> name = controller.IsNull() ? nullptr : controller->get_CurrentLevelName();
    if (!levels.IsNull())
        for (int32_t i = 0; i < levels->Length(); ++i)
            if (System::String::Equals(SceneOf(i), name))
                m_CurrentLevelIndex = i;
    GameDebug::Assert(m_CurrentLevelIndex >= 0, System::String::Concat(QV_STR(u"LevelLoader: the level \""), name,
                                                                       QV_STR(u"\" is not in the level list")));
}

void LevelLoader::StartCampaignAt(int32_t index)
{
    singleLevelMode = 0;
    m_CurrentLevelIndex = index;
    if (qv::Ref<GameProgress> gp = GameProgress::get_Instance())
    {
        // Leaves the slot as if the level before had just been completed: for index 3, furthest is
        // 2 and current is 3. Index 0 stores a furthest level of -1.
        gp->SetFurthestLevel(index - 1);
        gp->SetCurrentLevel(index);
        gp->SaveCurrentSlot(false);
    }
    ContinueGame();
    // The slot holds no state of the level: it starts afresh, as a new game's first level.
    newGame = true;
}

void LevelLoader::RestartFromProgress()
{
    if (qv::Ref<SaveManager> saver = SaveManager::get_Instance())
        saver->FlushSlotToCloud(true);
    // The level comes from the slot, not from the one being played. Unlike RestartLevel this
    // clears nothing and uses kLoadLevel, so the slot's saved state can still be restored.
    m_CurrentLevelIndex = SlotLevelOrFirst();
    singleLevelMode = 0;
    loadKind = kLoadLevel;
    BeginLoad();
}
} // namespace Game
