/*
 * Registers the metadata record types with the reflection system and builds typed default values
 * from plain number arrays. The one constructor defined here matches the requested type and the
 * array length together, then boxes the resulting struct as the record's value. A pair that
 * matches no case is reported through the engine log instead of an exception, so construction
 * still completes.
 */
#include "Game/VisualScripting/Runtime/NodeMetadata.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MetaAssetKind, "", "MetaAssetKind") {}
QV_DEFINE_TYPE(Game::MetaSocketType, "", "MetaSocketType") {}
QV_DEFINE_TYPE(Game::MetaDrivenUpdate, "", "MetaDrivenUpdate") {}
QV_DEFINE_TYPE(Game::MetaFriendlyName, "", "MetaFriendlyName") {}
QV_DEFINE_TYPE(Game::MetaAuthor, "", "MetaAuthor") {}
QV_DEFINE_TYPE(Game::MetaMasterEvent, "", "MetaMasterEvent") {}
QV_DEFINE_TYPE(Game::MetaEventArgsType, "", "MetaEventArgsType") {}
QV_DEFINE_TYPE(Game::MetaNotice, "", "MetaNotice") {}
QV_DEFINE_TYPE(Game::MetaDeprecated, "", "MetaDeprecated") {}
QV_DEFINE_TYPE(Game::MetaDescription, "", "MetaDescription") {}
QV_DEFINE_TYPE(Game::MetaHelpLink, "", "MetaHelpLink") {}
QV_DEFINE_TYPE(Game::MetaNodePath, "", "MetaNodePath") {}
QV_DEFINE_TYPE(Game::MetaPropertiesPath, "", "MetaPropertiesPath") {}
QV_DEFINE_TYPE(Game::MetaToolTip, "", "MetaToolTip") {}
QV_DEFINE_TYPE(Game::MetaObjectReference, "", "MetaObjectReference") {}
QV_DEFINE_TYPE(Game::MetaSocketState, "", "MetaSocketState") {}
QV_DEFINE_TYPE(Game::MetaDefaultValue, "", "MetaDefaultValue") {}

namespace Game
{
MetaDefaultValue::MetaDefaultValue(qv::Ref<System::Type> type, qv::Ref<qv::Array<float>> numbers) : MetaDefaultValue()
{
    const int32_t n = numbers->Length();
    const float* v = numbers->Data();
    // The tag argument only carries a type to compare with; its contents are never read. The
    // comparison is by type object identity.
    auto is = [&](auto tag) { return type.get() == TarvoEngine::TypeObjectOf<decltype(tag)>().get(); };
    // Each case checks the length before touching the elements, so nothing past the end is read.
    // For example, a Vector3 from 5 and 6 becomes (5, 6, 0), a Color from three numbers gets alpha
    // 1, and a Rect from three numbers falls through to the error.
    if (is(TarvoEngine::Rect{}) && n == 4)
        value = qv::BoxOf(TarvoEngine::Rect{v[0], v[1], v[2], v[3]});
    else if (is(TarvoEngine::Color{}) && n == 3)
        value = qv::BoxOf(TarvoEngine::Color{v[0], v[1], v[2], 1.0f});
    else if (is(TarvoEngine::Color{}) && n == 4)
        value = qv::BoxOf(TarvoEngine::Color{v[0], v[1], v[2], v[3]});
    else if (is(TarvoEngine::Vector2{}) && n == 2)
        value = qv::BoxOf(TarvoEngine::Vector2{v[0], v[1]});
    else if (is(TarvoEngine::Vector3{}) && (n == 2 || n == 3))
        value = qv::BoxOf(TarvoEngine::Vector3{v[0], v[1], n == 3 ? v[2] : 0.0f});
    else if (is(TarvoEngine::Vector4{}) && n >= 2 && n <= 4)
        value = qv::BoxOf(TarvoEngine::Vector4{v[0], v[1], n >= 3 ? v[2] : 0.0f, n == 4 ? v[3] : 0.0f});
    else
    {
        // The format call takes its arguments as objects, so the count is boxed; the type goes in
        // slot 0 and the count in slot 1.
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(2);
        args->Data()[0] = type;
        args->Data()[1] = qv::BoxOf(n);
        TarvoEngine::Debug::LogError(System::String::Format(GraphRuntimeLiterals::DefaultValueError(), args));
    }
}
} // namespace Game
