/*
 * Converts matrices and rectangles between their managed and native forms, and guards the engine's
 * calls into scripts. Both RunManagedRaiser and RaiseArgumentWrapper give up early when no script
 * runtime manager exists.
 */
#include "Runtime/Bindings/BindingAdaptors.h"

#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <exception>

Matrix4x4f ToNative(const TarvoEngine::Matrix4x4& m)
{
    Matrix4x4f native;
    // One copy moves all sixteen floats, which relies on both matrices keeping the same column
    // order.
    std::memcpy(native.GetPtr(), &m, sizeof m);
    return native;
}
Rectf ToNative(const TarvoEngine::Rect& r)
{
    Rectf native;
    native.x = r.m_XMin;
    native.y = r.m_YMin;
    native.width = r.m_Width;
    native.height = r.m_Height;
    return native;
}

TarvoEngine::Matrix4x4 ManagedValueOf(const Matrix4x4f& native)
{
    TarvoEngine::Matrix4x4 m;
    std::memcpy(&m, native.GetPtr(), sizeof m);
    return m;
}
TarvoEngine::Rect ManagedValueOf(const Rectf& r)
{
    return TarvoEngine::Rect{r.x, r.y, r.width, r.height};
}

bool RunManagedRaiser(int32_t logContextInstanceID, void (*raise)(void*), void* data)
{
    if (GetScriptRuntimeManagerPtr() == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    try
    {
        raise(data);
    }
    catch (System::Exception* e)
    {
        exception = e;
    }
    catch (const std::exception& fault)
    {
        // A C++ fault is turned into a managed exception, so both kinds reach the single logging
        // call below, after the handlers have finished.
        exception = qv::ExecutionEngineExceptionFrom(fault);
    }
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, logContextInstanceID, nullptr);
    return false;
}

qv::Ref<System::Object> RaiseArgumentWrapper(Object* native)
{
    if (native == nullptr || GetScriptRuntimeManagerPtr() == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(native);
}
