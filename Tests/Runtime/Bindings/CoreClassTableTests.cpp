// The core class table against every entry the API defines for it: the table holds exactly the
// entries whose classes exist, in the defined order and with the defined required flags.
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Tests/Runtime/Bindings/QueryTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CoreClassTableTest
{
namespace
{
// Compares two lists of the same shape: a hand-written array of expected rows, and the rows the
// CORE_SCRIPTING_CLASSES macro lists, both held as Entry values. One test counts the expected
// rows. One walks both lists in step and lets an expected row be absent only when a reflection
// lookup cannot find it. One builds the real table and collects the listed rows whose handle
// stayed null. The macro is expanded once to gather names and once to test handles, so a row added
// there reaches both tests by itself, but it also needs its place in the array.
struct Entry
{
    // The struct borrows its texts and frees nothing. The rows of the array below point at string
    // literals; the texts of the macro rows must likewise outlive the vectors that LiveEntries and
    // the resolving test fill.
    const char* ns;
    const char* klass;
    const char* method; // null for a class entry
    // Not part of an entry's identity: SameEntry ignores it, and the order test compares it on its
    // own, so a wrong flag is reported as a wrong flag and not as a missing entry.
    bool required;
};

// All 161 entries, in table order.
const Entry kDefinedEntries[] = {
    {"TarvoEngine", "_AndroidJNIHelper", nullptr, false},
    {"TarvoEngine", "AndroidJNIHelper", nullptr, false},
    {"TarvoEngine", "AnimationCurve", nullptr, true},
    {"TarvoEngine", "Application", "CallLogCallback", true},
    {"TarvoEngine", "Application", "CallLowMemory", true},
    {"TarvoEngine", "AssemblyIsEditorAssembly", nullptr, true},
    {"TarvoEngine", "AssetBundleCreateRequest", nullptr, true},
    {"TarvoEngine", "AssetBundleRequest", nullptr, true},
    {"TarvoEngine", "AsyncOperation", nullptr, true},
    {"TarvoEngine", "AtomicSafetyHandle", nullptr, false},
    {"TarvoEngine", "AttributeHelperEngine", "CheckIsEditorScript", true},
    {"TarvoEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", true},
    {"TarvoEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", true},
    {"TarvoEngine", "AttributeHelperEngine", "GetRequiredComponents", true},
    {"TarvoEngine", "Behaviour", nullptr, false},
    {"TarvoEngine", "BitStream", nullptr, false},
    {"TarvoEngine", "BoneWeight", nullptr, false},
    {"TarvoEngine", "Bounds", nullptr, false},
    {"TarvoEngine", "CacheIndex", nullptr, false},
    {"TarvoEngine", "Camera", nullptr, false},
    {"TarvoEngine", "Camera", "FireOnPostRender", true},
    {"TarvoEngine", "Camera", "FireOnPreCull", true},
    {"TarvoEngine", "Camera", "FireOnPreRender", true},
    {"TarvoEngine", "Canvas", "SendWillRenderCanvases", true},
    {"TarvoEngine.Collections", "Allocator", nullptr, false},
    {"TarvoEngine.Collections", "DeallocateOnJobCompletionAttribute", nullptr, true},
    {"TarvoEngine.Collections", "NativeContainerAttribute", nullptr, true},
    {"TarvoEngine.Collections", "NativeContainerSupportsAtomicWriteAttribute", nullptr, true},
    {"TarvoEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr, true},
    {"TarvoEngine.Collections", "ReadOnlyAttribute", nullptr, true},
    {"TarvoEngine.Collections", "ReadWriteAttribute", nullptr, true},
    {"TarvoEngine.Collections", "WriteOnlyAttribute", nullptr, true},
    {"TarvoEngine", "Color", nullptr, false},
    {"TarvoEngine", "Color32", nullptr, false},
    {"TarvoEngine", "Component", nullptr, true},
    {"TarvoEngine", "ContextMenu", nullptr, true},
    {"TarvoEngine", "Coroutine", nullptr, true},
    {"TarvoEngine", "CullingGroup", "SendEvents", true},
    {"TarvoEngine", "DefaultExecutionOrder", nullptr, false},
    {"TarvoEngine", "DiagnosticSwitch", nullptr, false},
    {"TarvoEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", false},
    {"TarvoEngine", "Display", nullptr, false},
    {"TarvoEngine", "Display", "FireDisplaysUpdated", true},
    {"TarvoEngine", "Display", "RecreateDisplayList", true},
    {"TarvoEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", false},
    {"TarvoEngine.Events", "TarvoEventBase", nullptr, false},
    {"TarvoEngine.Experimental.Director", "Playable", nullptr, true},
    {"TarvoEngine.Experimental.Director", "PlayableGraph", nullptr, false},
    {"TarvoEngine.Experimental.Director", "PlayableHandle", nullptr, false},
    {"TarvoEngine.Experimental.Director", "PlayableOutput", nullptr, false},
    {"TarvoEngine.Experimental.Director", "ScriptPlayable", nullptr, true},
    {"TarvoEngine.Experimental.Director", "ScriptPlayableOutput", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "CullingParameters", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "CullResults", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "DrawShadowsSettings", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal", true},
    {"TarvoEngine.Experimental.Rendering", "RenderPipelineManager", "CleanupRenderPipeline", true},
    {"TarvoEngine.Experimental.Rendering", "ShadowSplitData", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "VisibleLight", nullptr, false},
    {"TarvoEngine.Experimental.Rendering", "VisibleReflectionProbe", nullptr, false},
    {"TarvoEngine", "ExposedReference`1", nullptr, false},
    {"TarvoEngine", "Gradient", nullptr, true},
    {"TarvoEngine", "GradientAlphaKey", nullptr, false},
    {"TarvoEngine", "GradientColorKey", nullptr, false},
    {"TarvoEngine", "HelpURLAttribute", nullptr, false},
    {"TarvoEngine", "HideInInspector", nullptr, false},
    {"TarvoEngine", "HostData", nullptr, false},
    {"TarvoEngine", "ImageEffectOpaque", nullptr, false},
    {"TarvoEngine", "ImageEffectTransformsToLDR", nullptr, false},
    {"TarvoEngine.iOS", "LocalNotification", nullptr, true},
    {"TarvoEngine.iOS", "OnDemandResourcesRequest", nullptr, false},
    {"TarvoEngine.iOS", "RemoteNotification", nullptr, true},
    {"TarvoEngine", "ISerializationCallbackReceiver", nullptr, true},
    {"TarvoEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", false},
    {"TarvoEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", false},
    {"TarvoEngine", "Keyframe", nullptr, true},
    {"TarvoEngine", "LayerMask", nullptr, false},
    {"TarvoEngine", "LightmapData", nullptr, false},
    {"TarvoEngine", "LOD", nullptr, false},
    {"TarvoEngine", "Matrix4x4", nullptr, false},
    {"TarvoEngine", "GameBehaviour", nullptr, true},
    {"TarvoEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal", true},
    {"TarvoEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback", true},
    {"TarvoEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal", true},
    {"TarvoEngine", "NetworkMessageInfo", nullptr, false},
    {"TarvoEngine", "NetworkPlayer", nullptr, false},
    {"TarvoEngine", "NetworkViewID", nullptr, false},
    {"TarvoEngine", "Object", nullptr, true},
    {"TarvoEngine", "Plane", nullptr, false},
    {"TarvoEngine", "PreferBinarySerialization", nullptr, true},
    {"TarvoEngine", "ProceduralPropertyDescription", nullptr, false},
    {"TarvoEngine.Profiling", "CustomSampler", nullptr, false},
    {"TarvoEngine.Profiling", "Recorder", nullptr, false},
    {"TarvoEngine.Profiling", "Sampler", nullptr, false},
    {"TarvoEngine", "PropertyName", nullptr, false},
    {"TarvoEngine", "Quaternion", nullptr, false},
    {"TarvoEngine", "Rect", nullptr, false},
    {"TarvoEngine", "RectOffset", nullptr, false},
    {"TarvoEngine", "RectTransform", "SendReapplyDrivenProperties", true},
    {"TarvoEngine.Rendering", "CommandBuffer", nullptr, false},
    {"TarvoEngine.Rendering", "GraphicsDeviceType", nullptr, false},
    {"TarvoEngine.Rendering", "ReflectionProbeBlendInfo", nullptr, false},
    {"TarvoEngine.Rendering", "SphericalHarmonicsL2", nullptr, false},
    {"TarvoEngine", "RenderTexture", nullptr, false},
    {"TarvoEngine", "Resolution", nullptr, false},
    {"TarvoEngine", "ResourceRequest", nullptr, true},
    {"TarvoEngine", "RPC", nullptr, false},
    {"TarvoEngine.SceneManagement", "SceneManager", nullptr, true},
    {"TarvoEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", true},
    {"TarvoEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", true},
    {"TarvoEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", true},
    {"TarvoEngine", "ScriptableObject", nullptr, true},
    {"TarvoEngine", "SendMouseEvents", "DoSendMouseEvents", true},
    {"TarvoEngine", "SendMouseEvents", "SetMouseMoved", true},
    {"TarvoEngine.Serialization", "FormerlySerializedAsAttribute", nullptr, true},
    {"TarvoEngine", "SerializeField", nullptr, true},
    {"TarvoEngine", "SerializePrivateVariables", nullptr, true},
    {"TarvoEngine", "SetupCoroutine", nullptr, true},
    {"TarvoEngine", "SetupCoroutine", "InvokeMember", true},
    {"TarvoEngine", "SetupCoroutine", "InvokeMoveNext", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr, true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper", true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr, true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", nullptr, true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr, true},
    {"TarvoEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr, true},
    {"TarvoEngine", "StackTraceUtility", "ExtractStackTrace", true},
    {"TarvoEngine", "StackTraceUtility", "PostprocessStacktrace", true},
    {"TarvoEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", true},
    {"TarvoEngine", "StackTraceUtility", "SetProjectFolder", true},
    {"TarvoEngine", "Texture", nullptr, false},
    {"TarvoEngine", "TrackedReference", nullptr, false},
    {"TarvoEngine", "UnhandledExceptionHandler", "RegisterUECatcher", true},
    {"TarvoEngine", "TarvoException", nullptr, true},
    {"TarvoEngine", "Vector2", nullptr, false},
    {"TarvoEngine", "Vector3", nullptr, false},
    {"TarvoEngine", "Vector4", nullptr, false},
    {"TarvoEngine", "WaitForEndOfFrame", nullptr, true},
    {"TarvoEngine", "WaitForFixedUpdate", nullptr, true},
    {"TarvoEngine", "WaitForSeconds", nullptr, true},
    {"TarvoEngine", "WWW", nullptr, false},
    {"TarvoEngine", "YieldInstruction", nullptr, false},
};

// Turns a row into one line of text, for example "TarvoEngine.Camera::FireOnPreCull (required)"
// for a method and "TarvoEngine.Camera (optional)" for the class itself. The last test also
// compares these texts, so two rows that differ in any field must not read alike.
std::string Describe(const Entry& e)
{
    // The leading std::string makes each + a concatenation; two plain char pointers could not be
    // added. The method part is tested first because a class entry has a null there, which must
    // not reach the string.
    return std::string(e.ns) + "." + e.klass + (e.method ? std::string("::") + e.method : std::string()) +
           (e.required ? " (required)" : " (optional)");
}

// Reads the macro's rows and not the built table, so it needs no BuildCoreScriptingClasses call
// and tells nothing about whether a row resolves. The order of rows in the macro becomes the order
// of the vector, and the order test relies on that.
std::vector<Entry> LiveEntries()
{
    std::vector<Entry> live;
// The macro applies its first argument to class rows and its second to method rows. The table
// member's name is dropped here, and a class row gets a null method, which is the mark the other
// helpers use to tell the two kinds apart.
#define CORE_CLASS_ENTRY_(member, ns, name, required) live.push_back({ns, name, nullptr, required});
#define CORE_METHOD_ENTRY_(member, ns, klass, name, required) live.push_back({ns, klass, name, required});
    CORE_SCRIPTING_CLASSES(CORE_CLASS_ENTRY_, CORE_METHOD_ENTRY_)
#undef CORE_CLASS_ENTRY_
#undef CORE_METHOD_ENTRY_
    return live;
}

// Two rows match when namespace, class and method agree. A class entry does not match a method
// entry of the same class: for Camera and Camera::FireOnPreCull the last parts compare as "" and
// "FireOnPreCull".
bool SameEntry(const Entry& a, const Entry& b)
{
    // The left sides are made std::string so that == compares characters. Comparing the const
    // char* fields directly would compare addresses, and equal literals from different places need
    // not share one.
    return std::string(a.ns) == b.ns && std::string(a.klass) == b.klass &&
           std::string(a.method ? a.method : "") == (b.method ? b.method : "");
}

// Whether the engine's assembly has the entry's class (and method).
bool Exists(const Entry& e)
{
    // Asks the assembly directly instead of the table, which lets the order test tell an entry
    // that was left out of the table from one whose class is simply not there yet.
    const qv::TypeInfo* klass = qv::FindClassByPath(qv::FindAssembly("TarvoEngine.dll"), e.ns, e.klass);
    // The order of the tests matters: the method lookup runs only with a class that was found and
    // a method name that is not null. A class entry is therefore settled by the class alone, while
    // a method entry needs both.
    return klass != nullptr && (e.method == nullptr || qv::FindMethod(klass, e.method, -1) != nullptr);
}

// Adds nothing to the shared fixture; it exists because TEST_F takes the suite's name from the
// fixture class. The leading :: names the fixture at global scope from inside this namespace.
class CoreClassTable : public ::QueryFixture
{
};
} // namespace

// Guards the expected array itself. A row dropped, doubled or given the wrong flag by an edit
// would otherwise shift what the next test demands without any sign of it.
TEST_F(CoreClassTable, TheDefinedListHasItsCounts)
{
    int classes = 0, methods = 0, required = 0;
    for (const Entry& e : kDefinedEntries)
    {
        (e.method ? methods : classes) += 1;
        required += e.required ? 1 : 0;
    }
    // These numbers change together with the array: 106 classes and 56 methods make 162 rows, and
    // 162 less the 93 required ones leaves the 69 optional ones checked last. A new required
    // method, for instance, raises the second and third number and leaves the others alone.
    EXPECT_EQ(classes, 106);
    EXPECT_EQ(methods, 56);
    EXPECT_EQ(required, 93);
    EXPECT_EQ(std::size(kDefinedEntries) - required, 69u);
}

// Walks the expected rows with one cursor into the live ones. With expected A, B, C and live A, C,
// the cursor matches A, stays on C while B is looked up and must not exist, then matches C and
// ends at 2, the live size. Swapped live rows fail, because the cursor moves only forward.
TEST_F(CoreClassTable, HoldsEveryDefinedEntryWhoseClassExistsInOrder)
{
    const std::vector<Entry> live = LiveEntries();
    size_t at = 0;
    for (const Entry& e : kDefinedEntries)
    {
        // The bounds test comes first because the live rows may run out while expected rows
        // remain; those that remain then go to the existence check like any other gap.
        const bool listed = at < live.size() && SameEntry(live[at], e);
        if (listed)
        {
            EXPECT_EQ(live[at].required, e.required) << Describe(e);
            // The cursor moves only on a match. A live row that no expected row names therefore
            // holds it in place: later expected rows stop matching, and the check after the loop
            // fails too.
            ++at;
        }
        else
        {
            EXPECT_FALSE(Exists(e)) << Describe(e) << " exists but the table lacks it (or lists it elsewhere)";
        }
    }
    // The message may index live[at] because googletest evaluates the streamed part only when the
    // check fails. The cursor never passes the end, so a failure means it is below the size and
    // points at the first row that found no partner.
    EXPECT_EQ(at, live.size()) << "not a defined entry, or out of order: " << Describe(live[at]);
}

// Optional entries the engine's code reads (so the table keeps them) though the API has no such
// class yet: they stay null.
const Entry kListedWithoutClass[] = {
    {"TarvoEngine", "ExposedReference`1", nullptr, false}, // the managed field walk
};

// Goes further than the order test, which looks at names alone: here each listed row must have
// ended up with a handle, apart from the rows excused in the list above. Required and optional
// rows are treated the same, so an optional row cannot go missing quietly.
TEST_F(CoreClassTable, EveryListedEntryResolvesInTheBuiltTable)
{
    // Any other null handle is a misspelt or moved name: the entry would answer null to every
    // caller for good. An entry of the list above that resolves now belongs with the others.
    BuildCoreScriptingClasses();
    // Taken after the build call, since the null checks below are meant for the handles as the
    // build left them.
    const CoreScriptingClasses& table = GetCoreScriptingClasses();
    std::vector<Entry> unresolved;
// Expands to one if statement per class row, testing the handle stored in the member of that name.
// The row is rebuilt in the same Entry form, so Describe gives it the same text as a row of the
// excused list.
#define CORE_CLASS_RESOLVED_(member, ns, name, required)                                                               \
    if (table.member == nullptr)                                                                                       \
        unresolved.push_back({ns, name, nullptr, required});
// A method row's member is a structure, so the null check is on its method field and not on the
// member itself. The entry keeps both class and method name for the failure text.
#define CORE_METHOD_RESOLVED_(member, ns, klass, name, required)                                                       \
    if (table.member.method == nullptr)                                                                                \
        unresolved.push_back({ns, klass, name, required});
    CORE_SCRIPTING_CLASSES(CORE_CLASS_RESOLVED_, CORE_METHOD_RESOLVED_)
#undef CORE_CLASS_RESOLVED_
#undef CORE_METHOD_RESOLVED_
    std::vector<std::string> got, want;
    for (const Entry& e : unresolved)
        got.push_back(Describe(e));
    // The comparison at the end is ordered, and the unresolved rows arrive in macro order, so rows
    // added to the excused list must follow that order as well.
    for (const Entry& e : kListedWithoutClass)
    {
        want.push_back(Describe(e));
        // Keeps the excuse from outliving its reason: once the assembly has the class, this fails
        // and names the row that has to leave the list.
        EXPECT_FALSE(Exists(e)) << Describe(e) << " exists now: it must resolve";
    }
    // Comparing whole lists catches both directions, an unexpected null handle and an excused row
    // that now resolves. With the present list the only text expected is
    // "TarvoEngine.ExposedReference`1 (optional)".
    EXPECT_EQ(want, got);
}
} // namespace CoreClassTableTest
