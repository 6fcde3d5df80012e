/*
 * Registers the shot's event arguments with reflection, exposing target through its accessor pair,
 * and defines the delegate type that carries them.
 */
#include "Game/Scripts/Nodes/TempleCrossbowFiredEventArgs.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TempleCrossbowFiredEventArgs, "", "TempleCrossbowFiredEventArgs")
{
    t.Method<&TempleCrossbowFiredEventArgs::get_target>("get_target");
    t.Method<&TempleCrossbowFiredEventArgs::set_target>("set_target");
}
QV_DEFINE_DELEGATE(Game::TempleCrossbowFiredEventHandler, "", "TempleCrossbowFiredEventHandler")
