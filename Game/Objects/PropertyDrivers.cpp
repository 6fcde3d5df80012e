/*
 * Finds its targets at Start and copies animated fields onto them in LateUpdate. For the material
 * drivers, DrivenMaterial checks the slot, the result sets usable, and TakeChange then decides
 * whether a frame writes at all. Each write looks up the renderer and its materials again instead
 * of keeping the material from Start. The widget drivers cache their targets and write every frame
 * with no change check, so an alpha or colour set elsewhere lasts only until the next late update.
 */
#include "Game/Objects/PropertyDrivers.h"

#include "Game/Objects/GameDebug.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_ENUM(Game::PropertyKind, "", "PropertyKind", qv::g_Int32Type, {{0, "Float"}, {1, "Colour"}})
QV_DEFINE_TYPE(Game::MaterialPropertyDriver, "", "MaterialPropertyDriver")
{
    t.Method<&MaterialPropertyDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MaterialPropertyDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&MaterialPropertyDriver::SetValue>("SetValue");
    t.Method<&MaterialPropertyDriver::SetColour>("SetColour");
}
QV_DEFINE_TYPE(Game::MaterialSlotPropertyDriver, "", "MaterialSlotPropertyDriver")
{
    t.Method<&MaterialSlotPropertyDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MaterialSlotPropertyDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&MaterialSlotPropertyDriver::SetValue>("SetValue");
    t.Method<&MaterialSlotPropertyDriver::SetColour>("SetColour");
}
QV_DEFINE_TYPE(Game::SharedMaterialPropertyDriver, "", "SharedMaterialPropertyDriver")
{
    t.Method<&SharedMaterialPropertyDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SharedMaterialPropertyDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
    t.Method<&SharedMaterialPropertyDriver::SetValue>("SetValue");
    t.Method<&SharedMaterialPropertyDriver::SetColour>("SetColour");
}
QV_DEFINE_TYPE(Game::WidgetAlphaDriver, "", "WidgetAlphaDriver")
{
    t.Method<&WidgetAlphaDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetAlphaDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::WidgetColourDriver, "", "WidgetColourDriver")
{
    t.Method<&WidgetColourDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetColourDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(Game::WidgetGroupColourDriver, "", "WidgetGroupColourDriver")
{
    t.Method<&WidgetGroupColourDriver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&WidgetGroupColourDriver::LateUpdate>("LateUpdate", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace L = GraphRuntimeLiterals;
using TarvoEngine::Color;
using TarvoEngine::Material;

namespace
{
// The material at the index of the renderer's instance (or shared) materials; null, with one
// warning naming the driver's object, when the renderer or the index is missing.
qv::Ref<Material> DrivenMaterial(TarvoEngine::GameBehaviour& driver, int32_t index, bool shared)
{
    qv::Ref<TarvoEngine::Renderer> renderer = driver.get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    qv::Ref<MaterialArray> materials;
    if (qv::IsLive(renderer.get()))
        materials = shared ? renderer->get_sharedMaterials() : renderer->get_materials();
    // The range test has to come before the element is read. With two materials, index 1 passes,
    // while 2 or -1 warns and gives null; a slot whose material is not live counts as missing too.
    if (!materials || index < 0 || index >= int32_t(materials->Length()) || !qv::IsLive(materials->Data()[index].get()))
    {
        GameDebug::Warn(System::String::Concat(L::DriverNoMaterial(), driver.get_gameObject()->get_name()), &driver);
        return nullptr;
    }
    return materials->Data()[index];
}

// Needs a material already found to be non-null. The outcome is not returned, so a missing
// property does not clear usable.
void AssertProperty(TarvoEngine::GameBehaviour& driver, const qv::Ref<Material>& m, const qv::Ref<System::String>& name)
{
    GameDebug::AssertWithContext(m->HasProperty(name), System::String::Concat(L::DriverNoProperty(), name), &driver);
}

// Start of the drivers that adopt what the material holds.
bool AdoptCurrent(TarvoEngine::GameBehaviour& driver, const qv::Ref<Material>& m, const qv::Ref<System::String>& name,
                  PropertyKind kind, float& value, float& last, Color& colour, Color& lastColour)
{
    if (!m)
        return false;
    AssertProperty(driver, m, name);
    // The value and its last-written copy are set together, so the first late update writes only
    // if the field has changed since. With 0.4 in the material both become 0.4, replacing what was
    // set on the component; a clip that moves the field to 0.7 then causes one write.
    if (kind == PropertyKind::Colour)
        colour = lastColour = m->GetColor(name);
    else if (kind == PropertyKind::Float)
        value = last = m->GetFloat(name);
    return true;
}

// Whether this frame writes: a changed value of a known kind, remembered as written.
bool TakeChange(PropertyKind kind, float value, float& last, Color colour, Color& lastColour)
{
    // The new value is recorded before the caller writes it, so a write that finds no renderer is
    // not repeated until the field changes again. Only the field matching the kind is compared: a
    // changed float under kind Colour is ignored.
    if (kind == PropertyKind::Colour && lastColour != colour)
    {
        lastColour = colour;
        return true;
    }
    if (kind == PropertyKind::Float && last != value)
    {
        last = value;
        return true;
    }
    return false;
}

void Write(const qv::Ref<Material>& m, const qv::Ref<System::String>& name, PropertyKind kind, float value,
           Color colour)
{
    if (!qv::IsLive(m.get()))
        return;
    // The else branch can treat the rest as floats because callers get here only after TakeChange
    // returned true, which it does for the two known kinds alone.
    if (kind == PropertyKind::Colour)
        m->SetColor(name, colour);
    else
        m->SetFloat(name, value);
}
// The renderer's instance or shared material at `index`, when it has one.
void WriteSlot(TarvoEngine::Component& self, bool shared, int32_t index, const qv::Ref<System::String>& name,
               PropertyKind kind, float value, Color colour)
{
    qv::Ref<TarvoEngine::Renderer> renderer = self.get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
        return;
    qv::Ref<MaterialArray> materials = shared ? renderer->get_sharedMaterials() : renderer->get_materials();
    if (materials && index >= 0 && index < int32_t(materials->Length()))
        Write(materials->Data()[index], name, kind, value, colour);
}
} // namespace

void MaterialPropertyDriver::Start()
{
    // Slot 0 alone decides whether the driver is usable and supplies the adopted value. Other
    // slots keep their own values until the first change, when LateUpdate gives them all the same
    // one.
    usable =
        AdoptCurrent(*this, DrivenMaterial(*this, 0, false), PropertyName, Kind, Value, lastValue, Colour, lastColour);
}

void MaterialPropertyDriver::LateUpdate()
{
    if (!usable || !TakeChange(Kind, Value, lastValue, Colour, lastColour))
        return;
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    if (!qv::IsLive(renderer.get()))
        return;
    qv::Ref<MaterialArray> materials = renderer->get_materials();
    for (int32_t i = 0; materials && i < int32_t(materials->Length()); ++i)
        Write(materials->Data()[i], PropertyName, Kind, Value, Colour);
}

void MaterialSlotPropertyDriver::Start()
{
    usable = AdoptCurrent(*this, DrivenMaterial(*this, MaterialIndex, false), PropertyName, Kind, Value, lastValue,
                          Colour, lastColour);
}

void MaterialSlotPropertyDriver::LateUpdate()
{
    if (!usable || !TakeChange(Kind, Value, lastValue, Colour, lastColour))
        return;
    WriteSlot(*this, false, MaterialIndex, PropertyName, Kind, Value, Colour);
}

void SharedMaterialPropertyDriver::Start()
{
    qv::Ref<Material> m = DrivenMaterial(*this, MaterialIndex, true);
    usable = m != nullptr;
    if (!usable)
        return;
    AssertProperty(*this, m, PropertyName);
    // Value and Colour stay as they are; only the last-written copy follows the start value. With
    // StartValue 0 and Value 0.2, the material holds 0 until the first late update, which sees the
    // difference and writes 0.2.
    if (Kind == PropertyKind::Colour)
    {
        m->SetColor(PropertyName, StartColour);
        lastColour = StartColour;
    }
    else if (Kind == PropertyKind::Float)
    {
        m->SetFloat(PropertyName, StartValue);
        lastValue = StartValue;
    }
}

void SharedMaterialPropertyDriver::LateUpdate()
{
    if (!usable || !TakeChange(Kind, Value, lastValue, Colour, lastColour))
        return;
    WriteSlot(*this, true, MaterialIndex, PropertyName, Kind, Value, Colour);
}

void WidgetAlphaDriver::Start()
{
    widget = get_gameObject()->GetComponent<Widget>();
    panel = get_gameObject()->GetComponent<WidgetPanel>();
    // Applies the alpha at once, so the object does not show its old alpha until the first late
    // update.
    LateUpdate();
}

void WidgetAlphaDriver::LateUpdate()
{
    if (qv::IsLive(widget.get()))
        widget->set_Alpha(Alpha);
    if (qv::IsLive(panel.get()))
        panel->SetAlpha(Alpha);
}

void WidgetColourDriver::Start()
{
    widget = get_gameObject()->GetComponent<Widget>();
}

void WidgetColourDriver::LateUpdate()
{
    if (qv::IsLive(widget.get()))
        widget->SetColor(Colour);
}

void WidgetGroupColourDriver::Start()
{
    widgets = qv::New<DrivenWidgetList>();
    // The list is filled once, so widgets added under the object later are not driven. An entry
    // that is not live does no harm, as LateUpdate skips it.
    if (IncludeChildren)
    {
        qv::Ref<qv::Array<qv::Ref<Widget>>> all = get_gameObject()->GetComponentsInChildren<Widget>();
        for (int32_t i = 0; all && i < int32_t(all->Length()); ++i)
            widgets->Add(all->Data()[i]);
    }
    else
        widgets->Add(get_gameObject()->GetComponent<Widget>());
}

void WidgetGroupColourDriver::LateUpdate()
{
    if (!widgets)
        return;
    for (int32_t i = 0; i < widgets->get_Count(); ++i)
    {
        qv::Ref<Widget> w = widgets->get_Item(i);
        if (!qv::IsLive(w.get()))
            continue;
        Color c = Colour;
        // The widget's own red, green and blue are read back each frame, so other code can still
        // change them. A widget at (1, 0.5, 0, 1) with Colour.a at 0.3 is set to (1, 0.5, 0, 0.3).
        if (AlphaOnly)
        {
            c = w->get_Colour();
            c.a = Colour.a;
        }
        w->SetColor(c);
    }
}
} // namespace Game
