/*
 * Runs one focusable face of a puzzle: its view, its colliders, its items and its hints. Awake
 * chooses the view and switches the face's own colliders off, and Start registers it with the hint
 * manager. A visit then goes through Enter, OnCameraArrived and Exit, with Interactive true only
 * between the last two. Hints are offered to the manager while the face is unlocked, has hints and
 * is marked HintAvailable; Lock, Unlock, SetHintAvailable and ConsumeHints keep the manager in
 * step with those flags.
 */
#include "Game/Objects/Face.h"

#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/GameDebug.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::FaceView, "", "FaceView") {}
QV_DEFINE_TYPE(Game::FaceState, "", "FaceState") {}
QV_DEFINE_NESTED_DELEGATE(Game::Face::Handler, "", "Handler", Game::Face)
QV_DEFINE_TYPE(Game::Face, "", "Face")
{
    t.Interface<HintProvider>();
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Face");
    t.Method<&Face::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&Face::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&Face::Enter>("Enter");
    t.Method<&Face::OnCameraArrived>("OnCameraArrived");
    t.Method<&Face::Exit>("Exit");
    t.Method<&Face::ConsumeHints>("ConsumeHints");
    t.Method<&Face::Owns>("Owns");
    t.Method<&Face::Lock>("Lock");
    t.Method<&Face::Unlock>("Unlock");
    t.Method<&Face::SetHintAvailable>("SetHintAvailable");
    t.Method<&Face::GetHintInfo>("GetHintInfo", qv::kMethodAttrPublic | qv::kMethodAttrVirtual);
    t.Method<&Face::set_FaceLink>("set_FaceLink");
    t.Method<&Face::get_View>("get_View");
    t.Method<&Face::GetCameraTarget>("GetCameraTarget");
    t.Method<&Face::add_Focused>("add_Focused");
    t.Method<&Face::remove_Focused>("remove_Focused");
    t.Method<&Face::add_Unfocused>("add_Unfocused");
    t.Method<&Face::remove_Unfocused>("remove_Unfocused");
}

namespace Game
{
namespace
{
using TarvoEngine::Collider;
using TarvoEngine::GameObject;

qv::Ref<System::String> FaceText(const char* what, const qv::Ref<GameObject>& go)
{
    return System::String::FromUtf8(std::string("Face: ") + what + go->get_name()->ToUtf8());
}

// Scene data that breaks an expectation: asserted (silent on the device) and warned about.
void ExpectInScene(bool ok, const char* what, const qv::Ref<GameObject>& named, qv::Ref<TarvoEngine::Object> context)
{
    // The text is built even when the expectation holds, so the named object must be live in
    // either case.
    qv::Ref<System::String> message = FaceText(what, named);
    GameDebug::AssertWithContext(ok, message, context);
    if (!ok)
        GameDebug::Warn(message, context);
}
} // namespace

void Face::Awake()
{
    qv::Ref<GameObject> go = get_gameObject();
    qv::Ref<qv::Array<qv::Ref<FaceView>>> views = go->GetComponentsInChildren<FaceView>(false);
    ExpectInScene(views->Length() > 0, "no view below ", go, go);
    // Only a choice between several views depends on the screen size; a single view is taken
    // whatever its SmallScreen says.
    if (views->Length() >= 2)
    {
        for (int32_t i = 0; i < views->Length(); ++i)
            views->Data()[i]->get_gameObject()->SetActive(false);
        const bool small = DeviceSettings::get_Instance()->SmallScreen;
        // Stops at the first match: on a small screen, views marked false, true, true give the
        // second. A View that is already set skips the search.
        for (int32_t i = 0; i < views->Length() && View.IsNull(); ++i)
            if (views->Data()[i]->SmallScreen == small)
                View = views->Data()[i];
        ExpectInScene(!View.IsNull(), "no view matches the screen size below ", go, go);
        // Falls back to the first view, so a mismatch in the scene still leaves the face with
        // something to show.
        if (View.IsNull())
            View = views->Data()[0];
        View->get_gameObject()->SetActive(true);
    }
    else if (views->Length() == 1)
        View = views->Data()[0];

    Colliders = go->GetComponentsInChildren<Collider>(false);
    GameDebug::Assert(!Colliders.IsNull(), FaceText("no collider list on ", go));
    if (!Colliders.IsNull())
        for (int32_t i = 0; i < Colliders->Length(); ++i)
        {
            qv::Ref<Collider> c = Colliders->Data()[i];
            ExpectInScene(qv::IsLive(c.get()), "a missing collider on ", go, go);
            // A face starts with its colliders off; SetAdjacentColliders, called on a neighbour
            // that is being entered, turns them on.
            if (qv::IsLive(c.get()))
                c->set_enabled(false);
        }

    // Without the search, AdjacentFaces keeps the entries it already has.
    if (!FindAdjacentFaces)
        return;
    AdjacentFaces->Clear();
    qv::Ref<qv::Array<qv::Ref<Face>>> faces = TarvoEngine::Object::FindObjectsOfType<Face>();
    for (int32_t i = 0; i < faces->Length(); ++i)
    {
        qv::Ref<GameObject> other = faces->Data()[i]->get_gameObject();
        // Neighbours are the other faces on the same layer, so the layer decides which faces can
        // be reached from one another this way.
        if (!(other == go) && other->get_layer() == go->get_layer())
            AdjacentFaces->Add(other->get_transform());
    }
}

void Face::Start()
{
    // The component stays disabled until Enter enables it.
    set_enabled(false);
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    // Registration does not depend on the lock or the hint flag; only being listed as available,
    // below, does.
    if (qv::IsLive(manager.get()))
        manager->Register(this);
    if (!Locked && HintAvailable && HasHints() && qv::IsLive(manager.get()))
        manager->AddAvailable(this);
}

// Switches the colliders of the neighbouring faces, not this face's own. It uses the arrays those
// faces collect in Awake, so their Awake must have run before this face is entered. A broken entry
// is reported and skipped, and the rest are still switched.
void Face::SetAdjacentColliders(bool on)
{
    qv::Ref<GameObject> go = get_gameObject();
    for (int32_t i = 0; i < AdjacentFaces->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Transform> t = AdjacentFaces->get_Item(i);
        ExpectInScene(qv::IsLive(t.get()), "a missing adjacent face on ", go, go);
        if (!qv::IsLive(t.get()))
            continue;
        qv::Ref<Face> face = t->GetComponent<Face>();
        ExpectInScene(qv::IsLive(face.get()), "an adjacent object without a Face on ", go, go);
        if (!qv::IsLive(face.get()))
            continue;
        GameDebug::AssertWithContext(
            !face->Colliders.IsNull(),
            FaceText("an adjacent face has not collected its colliders: ", t->get_gameObject()), face);
        if (face->Colliders.IsNull())
            continue;
        for (int32_t c = 0; c < face->Colliders->Length(); ++c)
        {
            qv::Ref<Collider> collider = face->Colliders->Data()[c];
            ExpectInScene(qv::IsLive(collider.get()), "a missing collider of an adjacent face of ", go, go);
            if (qv::IsLive(collider.get()))
                collider->set_enabled(on);
        }
    }
}

void Face::SetItemsFocused(bool on)
{
    qv::Ref<GameObject> go = get_gameObject();
    for (int32_t i = 0; i < Items->get_Count(); ++i)
    {
        qv::Ref<TarvoEngine::Transform> t = Items->get_Item(i);
        ExpectInScene(qv::IsLive(t.get()), "a missing item on ", go, this);
        if (!qv::IsLive(t.get()))
            continue;
        // An item without a PuzzleItem is passed over silently, unlike a missing transform, which
        // is reported above.
        if (qv::Ref<PuzzleItem> item = t->GetComponent<PuzzleItem>(); qv::IsLive(item.get()))
            item->OnFaceFocusChanged(on);
    }
}

void Face::Enter()
{
    SetAdjacentColliders(true);
    RaiseEvent(Focused, this);
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->SetFaceValue(GogglesLensValue);
    // The camera is still on its way, so Owns refuses the listed items until OnCameraArrived,
    // unless OwnsAllObjects is set.
    Interactive = false;
    set_enabled(true);
}

void Face::OnCameraArrived()
{
    Interactive = true;
    SetItemsFocused(true);
}

void Face::Exit()
{
    SetAdjacentColliders(false);
    // Also runs if the camera never arrived, so items must cope with losing a focus they were
    // never given.
    SetItemsFocused(false);
    RaiseEvent(Unfocused, this);
    if (qv::Ref<Goggles> goggles = Goggles::get_Instance(); qv::IsLive(goggles.get()))
        goggles->SetFaceValue(1.0f);
    Interactive = false;
    set_enabled(false);
}

void Face::ConsumeHints()
{
    qv::Ref<GameController> controller = GameController::get_Instance();
    // Only reports the mismatch; the hints are consumed regardless of which face is current.
    GameDebug::Assert(qv::IsLive(controller.get()) && controller->get_CurrentFace().get() == this,
                      FaceText("hints consumed while another face is current: ", get_gameObject()));
    if (!HintAvailable || !HasHints())
        return;
    // Hints that need the goggles stay available until a call finds the goggles on.
    if (HintNeedsGoggles)
    {
        qv::Ref<Goggles> goggles = Goggles::get_Instance();
        if (!qv::IsLive(goggles.get()) || !goggles->IsOn())
            return;
    }
    if (qv::Ref<HintManager> manager = HintManager::get_Instance(); qv::IsLive(manager.get()))
        manager->RemoveAvailable(this);
    // Makes consuming a one-time step: the next call returns at the check above until
    // SetHintAvailable or a loaded record sets the flag again.
    HintAvailable = false;
}

bool Face::Owns(qv::Ref<GameObject> obj)
{
    // Comes before the object is touched, and ignores Interactive too, so such a face owns objects
    // even while unfocused.
    if (OwnsAllObjects)
        return true;
    return Interactive && Items->Contains(obj->get_transform());
}

void Face::Lock()
{
    Locked = true;
    if (!HasHints())
        return;
    // HintAvailable is left alone, which lets Unlock offer the same hints again.
    if (qv::Ref<HintManager> manager = HintManager::get_Instance(); qv::IsLive(manager.get()))
        manager->RemoveAvailable(this);
}

void Face::Unlock()
{
    // Unlocking an unlocked face must not add it to the manager a second time.
    if (!Locked)
        return;
    Locked = false;
    if (!HasHints() || !HintAvailable)
        return;
    if (qv::Ref<HintManager> manager = HintManager::get_Instance(); qv::IsLive(manager.get()))
        manager->AddAvailable(this);
}

void Face::SetHintAvailable(bool value)
{
    // An unchanged value returns early, so the manager gets no repeated add or remove. A face
    // without hints does not even store the new value.
    if (value == HintAvailable || !HasHints())
        return;
    // Stored before the lock is tested: true on a locked face is only remembered here, and the
    // later Unlock adds the face to the manager.
    HintAvailable = value;
    if (Locked)
        return;
    qv::Ref<HintManager> manager = HintManager::get_Instance();
    if (!qv::IsLive(manager.get()))
        return;
    if (value)
        manager->AddAvailable(this);
    else
        manager->RemoveAvailable(this);
}

void Face::GetHintInfo(qv::Ref<HintInfo> info)
{
    // Leaves Filled as it was, which is how the asker can tell that this face had nothing to give.
    if (!HasHints())
        return;
    GameDebug::Assert(!info->Filled, QV_STR(u"Face: the hint request was already filled"));
    info->Filled = true;
    info->Hints = Hints;
    info->DelayLevel = HintDelayLevel;
    info->Priority = HintPriority;
}

qv::Ref<TarvoEngine::Camera> Face::GetCameraTarget()
{
    if (!qv::IsLive(View.get()))
        return nullptr;
    qv::Ref<TarvoEngine::Camera> camera = View->get_gameObject()->GetComponent<TarvoEngine::Camera>();
    // A destroyed camera is turned into a plain null, so callers need only a null test.
    return qv::IsLive(camera.get()) ? camera : nullptr;
}

qv::Ref<SavedState> Face::CreateState()
{
    return qv::New<FaceState>();
}

void Face::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<FaceState> s = qv::As<FaceState>(record);
    if (s.IsNull())
        return;
    s->Locked = Locked;
    s->HintAvailable = HintAvailable;
    // The link is stored as a path, because the reference itself would mean nothing in a later
    // session.
    s->FaceLinkPath = SaveKey::GetPath(FaceLink);
}

void Face::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<FaceState> s = qv::As<FaceState>(record);
    if (s.IsNull())
        return;
    // The flags are written directly, not through Lock or SetHintAvailable, so the hint manager is
    // not told from here.
    Locked = s->Locked;
    HintAvailable = s->HintAvailable;
    // A record without a path clears the link, and so does a path that leads to something other
    // than a Face.
    FaceLink = s->FaceLinkPath.IsNull() ? nullptr : qv::As<Face>(SaveKey::FindByPath(s->FaceLinkPath));
}
} // namespace Game
