/*
 * Declares the table as a single macro list that is expanded more than once: here into the fields
 * of a struct, and in the builder into one assignment per field. Because both come from the same
 * rows, a field and its lookup cannot drift apart, and adding a row is enough to get both. Readers
 * go through GetCoreScriptingClasses, which creates the table on demand; a rebuild replaces the
 * whole record, so fetch the reference again rather than storing it. The test accessor returns the
 * same record in writable form.
 */
#pragma once
// The core API class table: classes and methods of the engine assembly that the engine looks up by
// name once (and again whenever the script manager reloads its common classes). Required entries
// that are missing are logged; optional ones stay null without a word.
#include "Runtime/Scripting/ScriptingBackend.h"

// CLASS(member, namespace, name, required) / METHOD(member, namespace, class, method, required).
// The table's order is its lookup order. Entries of classes that have no managed counterpart yet
// join the list with the classes.
#define CORE_SCRIPTING_CLASSES(CLASS, METHOD)                                                                          \
    CLASS(animationCurve, "TarvoEngine", "AnimationCurve", true)                                                       \
    METHOD(callLogCallback, "TarvoEngine", "Application", "CallLogCallback", true)                                     \
    METHOD(callLowMemory, "TarvoEngine", "Application", "CallLowMemory", true)                                         \
    CLASS(assemblyIsEditorAssembly, "TarvoEngine", "AssemblyIsEditorAssembly", true)                                   \
    CLASS(assetBundleCreateRequest, "TarvoEngine", "AssetBundleCreateRequest", true)                                   \
    CLASS(assetBundleRequest, "TarvoEngine", "AssetBundleRequest", true)                                               \
    CLASS(asyncOperation, "TarvoEngine", "AsyncOperation", true)                                                       \
    METHOD(checkIsEditorScript, "TarvoEngine", "AttributeHelperEngine", "CheckIsEditorScript", true)                   \
    METHOD(getDefaultExecutionOrderFor, "TarvoEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", true)   \
    METHOD(getParentTypeDisallowingMultipleInclusion, "TarvoEngine", "AttributeHelperEngine",                          \
           "GetParentTypeDisallowingMultipleInclusion", true)                                                          \
    METHOD(getRequiredComponents, "TarvoEngine", "AttributeHelperEngine", "GetRequiredComponents", true)               \
    CLASS(behaviour, "TarvoEngine", "Behaviour", false)                                                                \
    CLASS(bitStream, "TarvoEngine", "BitStream", false)                                                                \
    CLASS(bounds, "TarvoEngine", "Bounds", false)                                                                      \
    CLASS(camera, "TarvoEngine", "Camera", false)                                                                      \
    METHOD(fireOnPostRender, "TarvoEngine", "Camera", "FireOnPostRender", true)                                        \
    METHOD(fireOnPreCull, "TarvoEngine", "Camera", "FireOnPreCull", true)                                              \
    METHOD(fireOnPreRender, "TarvoEngine", "Camera", "FireOnPreRender", true)                                          \
    METHOD(sendWillRenderCanvases, "TarvoEngine", "Canvas", "SendWillRenderCanvases", true)                            \
    CLASS(deallocateOnJobCompletion, "TarvoEngine.Collections", "DeallocateOnJobCompletionAttribute", true)            \
    CLASS(nativeContainer, "TarvoEngine.Collections", "NativeContainerAttribute", true)                                \
    CLASS(nativeContainerSupportsAtomicWrite, "TarvoEngine.Collections",                                               \
          "NativeContainerSupportsAtomicWriteAttribute", true)                                                         \
    CLASS(nativeContainerSupportsMinMaxWriteRestriction, "TarvoEngine.Collections",                                    \
          "NativeContainerSupportsMinMaxWriteRestrictionAttribute", true)                                              \
    CLASS(readOnly, "TarvoEngine.Collections", "ReadOnlyAttribute", true)                                              \
    CLASS(readWrite, "TarvoEngine.Collections", "ReadWriteAttribute", true)                                            \
    CLASS(writeOnly, "TarvoEngine.Collections", "WriteOnlyAttribute", true)                                            \
    CLASS(color, "TarvoEngine", "Color", false)                                                                        \
    CLASS(color32, "TarvoEngine", "Color32", false)                                                                    \
    CLASS(component, "TarvoEngine", "Component", true)                                                                 \
    CLASS(coroutine, "TarvoEngine", "Coroutine", true)                                                                 \
    METHOD(cullingGroupSendEvents, "TarvoEngine", "CullingGroup", "SendEvents", true)                                  \
    CLASS(defaultExecutionOrder, "TarvoEngine", "DefaultExecutionOrder", false)                                        \
    CLASS(display, "TarvoEngine", "Display", false)                                                                    \
    METHOD(fireDisplaysUpdated, "TarvoEngine", "Display", "FireDisplaysUpdated", true)                                 \
    METHOD(recreateDisplayList, "TarvoEngine", "Display", "RecreateDisplayList", true)                                 \
    CLASS(tarvoEventBase, "TarvoEngine.Events", "TarvoEventBase", false)                                               \
    CLASS(exposedReference, "TarvoEngine", "ExposedReference`1", false)                                                \
    CLASS(gradient, "TarvoEngine", "Gradient", true)                                                                   \
    CLASS(imageEffectOpaque, "TarvoEngine", "ImageEffectOpaque", false)                                                \
    CLASS(imageEffectTransformsToLDR, "TarvoEngine", "ImageEffectTransformsToLDR", false)                              \
    CLASS(localNotification, "TarvoEngine.iOS", "LocalNotification", true)                                             \
    CLASS(remoteNotification, "TarvoEngine.iOS", "RemoteNotification", true)                                           \
    CLASS(iSerializationCallbackReceiver, "TarvoEngine", "ISerializationCallbackReceiver", true)                       \
    METHOD(onAfterDeserialize, "TarvoEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false)           \
    METHOD(onBeforeSerialize, "TarvoEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false)             \
    CLASS(keyframe, "TarvoEngine", "Keyframe", true)                                                                   \
    CLASS(layerMask, "TarvoEngine", "LayerMask", false)                                                                \
    CLASS(matrix4x4, "TarvoEngine", "Matrix4x4", false)                                                                \
    CLASS(gameBehaviour, "TarvoEngine", "GameBehaviour", true)                                                         \
    METHOD(playerConnectedCallback, "TarvoEngine.Networking.PlayerConnection", "PlayerConnection",                     \
           "ConnectedCallbackInternal", true)                                                                          \
    METHOD(playerDisconnectedCallback, "TarvoEngine.Networking.PlayerConnection", "PlayerConnection",                  \
           "DisconnectedCallback", true)                                                                               \
    METHOD(playerMessageCallback, "TarvoEngine.Networking.PlayerConnection", "PlayerConnection",                       \
           "MessageCallbackInternal", true)                                                                            \
    CLASS(networkMessageInfo, "TarvoEngine", "NetworkMessageInfo", false)                                              \
    CLASS(networkPlayer, "TarvoEngine", "NetworkPlayer", false)                                                        \
    CLASS(networkViewID, "TarvoEngine", "NetworkViewID", false)                                                        \
    CLASS(engineObject, "TarvoEngine", "Object", true)                                                                 \
    CLASS(plane, "TarvoEngine", "Plane", false)                                                                        \
    CLASS(propertyName, "TarvoEngine", "PropertyName", false)                                                          \
    CLASS(quaternion, "TarvoEngine", "Quaternion", false)                                                              \
    CLASS(rect, "TarvoEngine", "Rect", false)                                                                          \
    CLASS(rectOffset, "TarvoEngine", "RectOffset", false)                                                              \
    METHOD(sendReapplyDrivenProperties, "TarvoEngine", "RectTransform", "SendReapplyDrivenProperties", true)           \
    CLASS(renderTexture, "TarvoEngine", "RenderTexture", false)                                                        \
    CLASS(resolution, "TarvoEngine", "Resolution", false)                                                              \
    CLASS(resourceRequest, "TarvoEngine", "ResourceRequest", true)                                                     \
    CLASS(sceneManager, "TarvoEngine.SceneManagement", "SceneManager", true)                                           \
    METHOD(internalActiveSceneChanged, "TarvoEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged",   \
           true)                                                                                                       \
    METHOD(internalSceneLoaded, "TarvoEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", true)           \
    METHOD(internalSceneUnloaded, "TarvoEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", true)       \
    CLASS(scriptableObject, "TarvoEngine", "ScriptableObject", true)                                                   \
    METHOD(doSendMouseEvents, "TarvoEngine", "SendMouseEvents", "DoSendMouseEvents", true)                             \
    METHOD(setMouseMoved, "TarvoEngine", "SendMouseEvents", "SetMouseMoved", true)                                     \
    CLASS(formerlySerializedAsAttribute, "TarvoEngine.Serialization", "FormerlySerializedAsAttribute", true)           \
    CLASS(serializeField, "TarvoEngine", "SerializeField", true)                                                       \
    CLASS(serializePrivateVariables, "TarvoEngine", "SerializePrivateVariables", true)                                 \
    CLASS(setupCoroutine, "TarvoEngine", "SetupCoroutine", true)                                                       \
    METHOD(invokeMember, "TarvoEngine", "SetupCoroutine", "InvokeMember", true)                                        \
    METHOD(invokeMoveNext, "TarvoEngine", "SetupCoroutine", "InvokeMoveNext", true)                                    \
    CLASS(gameCenterPlatform, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", true)                    \
    METHOD(gcAchievementCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",               \
           "AchievementCallbackWrapper", true)                                                                         \
    METHOD(gcAuthenticateCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",              \
           "AuthenticateCallbackWrapper", true)                                                                        \
    METHOD(gcClearAchievementDescriptions, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",             \
           "ClearAchievementDescriptions", true)                                                                       \
    METHOD(gcClearFriends, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", true)       \
    METHOD(gcClearUsers, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", true)           \
    METHOD(gcLeaderboardCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",               \
           "LeaderboardCallbackWrapper", true)                                                                         \
    METHOD(gcPopulateLocalUser, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser",   \
           true)                                                                                                       \
    METHOD(gcProgressCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",                  \
           "ProgressCallbackWrapper", true)                                                                            \
    METHOD(gcSafeSetUserImage, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage",     \
           true)                                                                                                       \
    METHOD(gcScoreCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",                     \
           "ScoreCallbackWrapper", true)                                                                               \
    METHOD(gcScoreLoaderCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",               \
           "ScoreLoaderCallbackWrapper", true)                                                                         \
    METHOD(gcSetAchievementDescription, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",                \
           "SetAchievementDescription", true)                                                                          \
    METHOD(gcSetAchievementDescriptionImage, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",           \
           "SetAchievementDescriptionImage", true)                                                                     \
    METHOD(gcSetFriendImage, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", true)   \
    METHOD(gcSetFriends, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", true)           \
    METHOD(gcSetUser, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", true)                 \
    METHOD(gcSetUserImage, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", true)       \
    METHOD(gcTriggerAchievementDescriptionCallback, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",    \
           "TriggerAchievementDescriptionCallback", true)                                                              \
    METHOD(gcTriggerFriendsCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",            \
           "TriggerFriendsCallbackWrapper", true)                                                                      \
    METHOD(gcTriggerResetAchievementCallback, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",          \
           "TriggerResetAchievementCallback", true)                                                                    \
    METHOD(gcTriggerUsersCallbackWrapper, "TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",              \
           "TriggerUsersCallbackWrapper", true)                                                                        \
    CLASS(gcAchievementData, "TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementData", true)                      \
    CLASS(gcAchievementDescriptionData, "TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData",      \
          true)                                                                                                        \
    CLASS(gcScoreData, "TarvoEngine.SocialPlatforms.GameCenter", "GcScoreData", true)                                  \
    CLASS(gcUserProfileData, "TarvoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", true)                      \
    METHOD(extractStackTrace, "TarvoEngine", "StackTraceUtility", "ExtractStackTrace", true)                           \
    METHOD(postprocessStacktrace, "TarvoEngine", "StackTraceUtility", "PostprocessStacktrace", true)                   \
    METHOD(extractStringFromExceptionInternal, "TarvoEngine", "StackTraceUtility",                                     \
           "ExtractStringFromExceptionInternal", true)                                                                 \
    METHOD(setProjectFolder, "TarvoEngine", "StackTraceUtility", "SetProjectFolder", true)                             \
    CLASS(texture, "TarvoEngine", "Texture", false)                                                                    \
    CLASS(trackedReference, "TarvoEngine", "TrackedReference", false)                                                  \
    METHOD(registerUECatcher, "TarvoEngine", "UnhandledExceptionHandler", "RegisterUECatcher", true)                   \
    CLASS(tarvoException, "TarvoEngine", "TarvoException", true)                                                       \
    CLASS(vector2, "TarvoEngine", "Vector2", false)                                                                    \
    CLASS(vector3, "TarvoEngine", "Vector3", false)                                                                    \
    CLASS(vector4, "TarvoEngine", "Vector4", false)                                                                    \
    CLASS(waitForEndOfFrame, "TarvoEngine", "WaitForEndOfFrame", true)                                                 \
    CLASS(waitForFixedUpdate, "TarvoEngine", "WaitForFixedUpdate", true)                                               \
    CLASS(waitForSeconds, "TarvoEngine", "WaitForSeconds", true)                                                       \
    CLASS(www, "TarvoEngine", "WWW", false)                                                                            \
    CLASS(yieldInstruction, "TarvoEngine", "YieldInstruction", false)

// Turns a CLASS row into a field: the animationCurve row becomes ScriptingClassPtr animationCurve
// = nullptr. The initializer matters because the record is already current while its lookups run,
// so code that reads an entry before its turn must see null and not an indeterminate value. The
// namespace, name and required arguments are unused here, but the parameters have to stay, since
// the list passes four arguments to whichever macro stands in for CLASS.
#define CORE_SCRIPTING_CLASS_MEMBER_(member, ns, name, required) ScriptingClassPtr member = nullptr;
// Turns a METHOD row into a field and relies on the default constructor of ScriptingMethodPtr for
// the empty state, the same value the optional lookup returns when there is no script manager.
// Test such an entry with IsNull, as the coroutine code does with its method handles. A METHOD row
// has five arguments, one more than a CLASS row, because it also names the managed class.
#define CORE_SCRIPTING_METHOD_MEMBER_(member, ns, klass, name, required) ScriptingMethodPtr member;
// Plain record of lookup results with one field per row of the list, in row order. Optional class
// entries can be null, so check them before use or pass them to a helper that accepts null; the
// coroutine code treats a null class as matching no object. Field names are the first macro
// argument and must be unique across CLASS and METHOD rows, or the struct does not compile.
// Changing the list changes the layout, so code that includes this header has to be rebuilt with
// it.
struct CoreScriptingClasses
{
    // A METHOD row finds its class by the strings in that row, not through a CLASS row.
    // Application has methods here but no class entry, and Camera is an optional class whose three
    // Fire methods are required. ISerializationCallbackReceiver is the reverse: the class is
    // required and its two methods are optional. So the required flag has to be chosen row by row.
    // Generic managed types need their arity suffix in the name, as the ExposedReference row shows
    // for one type parameter. No semicolon follows the expansion because the member macros supply
    // their own.
    CORE_SCRIPTING_CLASSES(CORE_SCRIPTING_CLASS_MEMBER_, CORE_SCRIPTING_METHOD_MEMBER_)
};
#undef CORE_SCRIPTING_CLASS_MEMBER_
#undef CORE_SCRIPTING_METHOD_MEMBER_

// The current table, built on first use (and registered for rebuilds with the script manager).
const CoreScriptingClasses& GetCoreScriptingClasses();
// Builds a fresh table and makes it current.
void BuildCoreScriptingClasses();
// Frees the table; the next GetCoreScriptingClasses builds a new one.
void ReleaseCoreScriptingClasses();
// Tests replace entries (a throwing stack-trace helper, say) for one scope.
CoreScriptingClasses& GetCoreScriptingClassesForTests();
