#pragma once
// Static start-up of the object model, run through the static-initialisation registry: the built-in
// messages, an empty manager table and the object registry (class registry, instance-ID map and
// class Object). Engine start-up then registers every class (RegisterAllNativeClasses), assigns
// runtime indices, numbers the messages (MessageHandler::Initialize), fills the manager table's
// types and runs the class init callbacks; graphics start-up runs the graphics callbacks and
// MessageHandler::Build, before which no message may be sent.
void ObjectModelStaticInit();
void ObjectModelStaticCleanup();
