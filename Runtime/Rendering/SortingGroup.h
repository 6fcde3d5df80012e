#pragma once
// The sorting-group manager's face towards renderers. No sorting group exists yet: a renderer is
// never in one, so its sorting-group word reads "no group".
class BaseRenderer;
class Component;

// The nearest enabled sorting group up the renderer's parent chain; none exists (null).
Component* FindSortingGroup(const BaseRenderer& renderer);
// Re-resolves the renderer's group: without one, bits 12-31 of its sorting-group word become all ones.
void UpdateRendererSortingGroup(BaseRenderer& renderer);
