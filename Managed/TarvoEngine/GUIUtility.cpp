/*
 * Brackets each OnGUI pass, tells an intended early exit from a real error, and keeps one state
 * object per control ID. BeginGUI records the instance ID and skin mode in static state, and
 * EndGUI uses that ID to select the layout list again before it closes the pass. A pass that threw
 * is closed through EndGUIFromException instead, whose answer comes from the exception check. The
 * text fields rely on the state cache to find their editor again from one event to the next.
 */
#include "Managed/TarvoEngine/GUIUtility.h"

#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Type.h"

#include <cstdlib>

QV_DEFINE_TYPE(TarvoEngine::ExitGUIException, "TarvoEngine", "ExitGUIException") {}
QV_DEFINE_TYPE(TarvoEngine::GUITargetAttribute, "TarvoEngine", "GUITargetAttribute")
{
    t.Method<&TarvoEngine::GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue", qv::kMethodAttrPrivate);
}
// The engine finds these methods by the registered strings, so a string must stay as it is even if
// the C++ function is renamed.
QV_DEFINE_TYPE(TarvoEngine::GUIUtility, "TarvoEngine", "GUIUtility")
{
    using U = TarvoEngine::GUIUtility;
    t.Method<&U::BeginGUI>("BeginGUI", qv::kMethodAttrPrivate);
    t.Method<&U::EndGUI>("EndGUI", qv::kMethodAttrPrivate);
    t.Method<&U::EndGUIFromException>("EndGUIFromException", qv::kMethodAttrPrivate);
    t.Method<&U::EndContainerGUIFromException>("EndContainerGUIFromException", qv::kMethodAttrPrivate);
    t.Method<&U::ProcessEvent>("ProcessEvent", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(TarvoEngine::GUIClip, "TarvoEngine", "GUIClip") {}
QV_DEFINE_TYPE(TarvoEngine::GUIStateObjects, "TarvoEngine", "GUIStateObjects") {}

namespace TarvoEngine
{
// Binding flags 52: instance, public and non-public.
int32_t GUITargetAttribute::GetGUITargetAttrValue(qv::Ref<System::Type> klass, qv::Ref<System::String> methodName)
{
    if (klass.IsNull() || methodName.IsNull())
        return -1;
    const std::string name = methodName->ToUtf8();
    // The search goes from the class up through its bases, and the nearest instance method of that
    // name decides. If it lacks the attribute the answer is -1, even when a base method has one. A
    // text of "5" gives mask 5, which is bits 0 and 2.
    for (const qv::TypeInfo* t = klass->Class(); t != nullptr; t = t->parent)
    {
        qv::EnsureDescribed(t);
        for (const qv::MethodInfo* m : t->methods)
        {
            if (!m->IsInstance() || name != m->name)
                continue;
            // Its attributes in order (the registry keeps inherited ones with the method); the
            // first that is exactly this class gives the mask.
            for (uint32_t i = 0; i < m->attributeCount; ++i)
                if (m->attributes[i].type == &s_Type)
                    return m->attributes[i].text != nullptr ? std::atoi(m->attributes[i].text) : 0;
            return -1;
        }
    }
    return -1;
}

qv::Ref<System::Object> GUIUtility::GetStateObject(qv::Ref<System::Type> type, int32_t controlID)
{
    return GUIStateObjects::GetStateObject(type, controlID);
}

// The changed flag starts each pass as false, so it reports only controls of this pass.
void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    Statics& s = S();
    s.s_SkinMode = skinMode;
    s.s_OriginalID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
        GUILayoutUtility::Begin(instanceID);
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // A failure is held back until Internal_ExitGUI has run, so the pass is closed on both paths,
    // and is raised again afterwards.
    qv::Ref<System::Exception> failure = qv::Catch(
        [&]
        {
            qv::Ref<Event> current = Event::get_current();
            // Layout is computed only in the Layout event: type 1 uses Layout, type 2
            // LayoutToScreen, and 0 skips it.
            if (layoutType != 0 && !current.IsNull() && current->get_type() == EventType::Layout)
            {
                if (layoutType == 1)
                    GUILayoutUtility::Layout();
                else if (layoutType == 2)
                    GUILayoutUtility::LayoutToScreen();
            }
            GUILayoutUtility::SelectIDList(S().s_OriginalID, false);
            GUIContent::ClearStaticCache();
        });
    Internal_ExitGUI();
    if (!failure.IsNull())
        qv::Raise(failure.get());
}

// The pass is closed whatever the exception is. True means it was an intended exit.
bool GUIUtility::EndGUIFromException(qv::Ref<System::Exception> exception)
{
    Internal_ExitGUI();
    return IsExitGUIException(exception);
}

bool GUIUtility::EndContainerGUIFromException(qv::Ref<System::Exception> exception)
{
    return IsExitGUIException(exception);
}

bool GUIUtility::ProcessEvent(int32_t, intptr_t)
{
    return false;
}

bool GUIUtility::IsExitGUIException(qv::Ref<System::Exception> exception)
{
    while (!exception.IsNull())
    {
        // Classes are compared exactly, so a derived class does not match. Two wrappers around an
        // ExitGUIException give true; a wrapper with nothing inside, or null, gives false.
        if (exception->GetClass() != &System::Reflection::TargetInvocationException::s_Type)
            return exception->GetClass() == &ExitGUIException::s_Type;
        if (exception->get_InnerException().IsNull())
            return false;
        exception = exception->get_InnerException();
    }
    return false;
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        qv::ThrowArgument("You can only call GUI functions from inside OnGUI.");
}

void GUIUtility::RotateAroundPivot(float angle, Vector2 pivotPoint)
{
    // The matrix is set to identity while the pivot is converted, so that the current transform
    // does not affect the result.
    const Matrix4x4 saved = GUIClip::GetMatrix();
    GUIClip::SetMatrix(Matrix4x4::get_identity());
    const Vector2 pivot = GUIClip::Unclip(pivotPoint);
    const Matrix4x4 t1 = Matrix4x4::TRS(Vector3{pivot.x, pivot.y, 0}, Quaternion::Euler(0, 0, angle), Vector3{1, 1, 1});
    const Matrix4x4 t2 = Matrix4x4::TRS(Vector3{-pivot.x, -pivot.y, 0}, Quaternion::get_identity(), Vector3{1, 1, 1});
    // The right-hand factor acts first: move the pivot to the origin, then rotate and move back.
    // With pivot (100, 50) and 90 degrees, (110, 50) becomes (10, 0), then (0, 10), then (100,
    // 60).
    GUIClip::SetMatrix((t1 * t2) * saved);
}

void GUIStateObjects::StaticConstructorBody(Statics& s)
{
    s.s_StateCache = qv::New<System::Collections::Generic::Dictionary<int32_t, qv::Ref<System::Object>>>();
}

qv::Ref<System::Object> GUIStateObjects::GetStateObject(qv::Ref<System::Type> type, int32_t controlID)
{
    if (type.IsNull())
        qv::ThrowArgumentNull("type");
    Statics& s = S();
    qv::Ref<System::Object> kept;
    if (s.s_StateCache->TryGetValue(controlID, kept) && !kept.IsNull() && kept->GetClass() == type->Class())
        return kept;
    // The activator: the type's parameterless constructor.
    qv::Ref<System::Object> made = qv::NewUninit(type->Class());
    qv::RunConstructor(made);
    // The object is stored only after its constructor has run, so a constructor that throws leaves
    // the earlier entry in place.
    s.s_StateCache->set_Item(controlID, made);
    return made;
}
} // namespace TarvoEngine

// The members generated from GUIUtility.api.
#include "Managed/TarvoEngine/GUIUtility.api.inc"
