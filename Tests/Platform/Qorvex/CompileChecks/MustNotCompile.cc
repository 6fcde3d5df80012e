// Mistakes the managed runtime refuses at compile time; each CTest entry compiles one case and
// expects the compiler to reject it with the named reason. CASE 0 must compile (the control).
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

class Widget : public System::Object
{
    QV_CLASS(Widget, System::Object)
  public:
    Widget() = default;
};
struct NativeSize
{
    int32_t width, height;
};

#if CASE == 1
// An internal call whose native function does not match its stub.
inline qv::InternalCallStub<Widget, qv::IcallForm::Instance, void(qv::Ref<Widget>, int32_t, int32_t)> Widget_Resize{
    "Resize"};
void Native_Resize(qv::Ref<Widget>, int32_t, float) {}
const void* entry = qv::InternalCallFunction<decltype(Widget_Resize)::Function>(&Native_Resize);
#elif CASE == 4
// A parameter whose signature text cannot be derived: a native type without a managed class.
inline qv::InternalCallStub<Widget, qv::IcallForm::Static, void(NativeSize&)> Widget_Fit{"Fit"};
const char* text = Widget_Fit.Text();
#elif CASE == 5
// An instance call without its receiver first.
inline qv::InternalCallStub<Widget, qv::IcallForm::Instance, void(int32_t)> Widget_Grow{"Grow"};
#elif CASE == 6
// The static form of an instance method with another class as its receiver.
inline qv::InternalCallStub<Widget, qv::IcallForm::StaticWithReceiver, void(qv::Ref<System::String>, int32_t)>
    Widget_INTERNAL_CALL_Grow{"INTERNAL_CALL_Grow"};
#elif CASE == 2
// An array of plain pointers: the collector would not scan it.
void MakeArray()
{
    qv::Array<System::String*>::New(4);
}
#elif CASE == 3
// A field held as a plain pointer cannot be registered.
class Holder : public System::Object
{
    QV_CLASS(Holder, System::Object)
  public:
    Holder() = default;
    System::String* name;
};
QV_DEFINE_TYPE(Holder, "QvTest", "Holder")
{
    t.Field("name", &Holder::name);
}
#else
inline qv::InternalCallStub<Widget, qv::IcallForm::Instance, void(qv::Ref<Widget>, int32_t, int32_t)> Widget_Resize{
    "Resize"};
void Native_Resize(qv::Ref<Widget>, int32_t, int32_t) {}
const void* entry = qv::InternalCallFunction<decltype(Widget_Resize)::Function>(&Native_Resize);
const char* text = Widget_Resize.Text();
void MakeArray()
{
    qv::Array<qv::Ref<System::String>>::New(4);
}
#endif
