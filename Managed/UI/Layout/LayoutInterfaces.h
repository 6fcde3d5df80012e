#pragma once
// What layout components implement: size sources report minimum, preferred and flexible sizes per
// axis (a value below zero reports nothing) with a priority; drivers set rect-transform properties,
// groups those of their children, self drivers their own; an exclusion asks the parent group to
// skip the child. Axis 0 is horizontal, 1 vertical.
#include "Platform/Qorvex/Reflection.h"

#include <cstdint>

namespace TarvoEngine::UI
{
class ILayoutSizeSource
{
    QV_INTERFACE(ILayoutSizeSource)
  public:
    virtual void GatherHorizontalSizes() = 0;
    virtual void GatherVerticalSizes() = 0;
    virtual float MinWidth() = 0;
    virtual float PreferredWidth() = 0;
    virtual float FlexibleWidth() = 0;
    virtual float MinHeight() = 0;
    virtual float PreferredHeight() = 0;
    virtual float FlexibleHeight() = 0;
    virtual int32_t LayoutPriority() = 0;

  protected:
    ~ILayoutSizeSource() = default;
};

class ILayoutDriver
{
    QV_INTERFACE(ILayoutDriver)
  public:
    virtual void ApplyHorizontalLayout() = 0;
    virtual void ApplyVerticalLayout() = 0;

  protected:
    ~ILayoutDriver() = default;
};

// Sets the rects of its children.
class ILayoutGroupDriver : public virtual ILayoutDriver
{
    QV_INTERFACE(ILayoutGroupDriver)
  protected:
    ~ILayoutGroupDriver() = default;
};

// Sets its own rect.
class ILayoutSelfDriver : public virtual ILayoutDriver
{
    QV_INTERFACE(ILayoutSelfDriver)
  protected:
    ~ILayoutSelfDriver() = default;
};

class ILayoutExclusion
{
    QV_INTERFACE(ILayoutExclusion)
  public:
    virtual bool IsExcludedFromLayout() = 0;

  protected:
    ~ILayoutExclusion() = default;
};
} // namespace TarvoEngine::UI
