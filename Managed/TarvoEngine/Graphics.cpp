/*
 * Registers the drawing classes and the texture draw record with the runtime's type system, and
 * fills that record from the arguments of a draw call.
 */
#include "Managed/TarvoEngine/Graphics.h"

QV_DEFINE_TYPE(TarvoEngine::GL, "TarvoEngine", "GL") {}
QV_DEFINE_TYPE(TarvoEngine::Graphics, "TarvoEngine", "Graphics") {}
QV_DEFINE_TYPE(TarvoEngine::Gizmos, "TarvoEngine", "Gizmos") {}

// The names given here are what the runtime knows the fields by; their order follows the struct's
// layout, with the two references last.
QV_DEFINE_STRUCT(TarvoEngine::Internal_DrawTextureArguments, "TarvoEngine", "Internal_DrawTextureArguments",
                 qv::kTypeAttrPublic)
{
    using A = TarvoEngine::Internal_DrawTextureArguments;
    t.Field("screenRect", &A::screenRect).Field("sourceRect", &A::sourceRect);
    t.Field("leftBorder", &A::leftBorder).Field("rightBorder", &A::rightBorder);
    t.Field("topBorder", &A::topBorder).Field("bottomBorder", &A::bottomBorder);
    t.Field("color", &A::color).Field("pass", &A::pass).Field("texture", &A::texture).Field("mat", &A::mat);
}

namespace TarvoEngine
{
Internal_DrawTextureArguments MakeDrawTextureArguments(Rect screenRect, qv::Ref<Texture> texture, Rect sourceRect,
                                                       int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                                                       int32_t bottomBorder, Color color, qv::Ref<Material> mat,
                                                       int32_t pass)
{
    // The braces zero the whole record before the fields are filled in.
    Internal_DrawTextureArguments args{};
    args.screenRect = screenRect;
    args.sourceRect = sourceRect;
    args.leftBorder = leftBorder;
    args.rightBorder = rightBorder;
    args.topBorder = topBorder;
    args.bottomBorder = bottomBorder;
    // Each channel shrinks from a float to a byte, so (1, 0.5, 0, 1) is stored as (255, 127, 0,
    // 255).
    args.color = Color32::FromColor(color);
    args.pass = pass;
    args.texture = texture;
    args.mat = mat;
    return args;
}
} // namespace TarvoEngine
