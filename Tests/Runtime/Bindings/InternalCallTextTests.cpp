// The internal-call texts of every API class as the bindings' contract lists them: the texts a
// class's generated table registers are exactly its rows, and every row resolves.
#include "Platform/Qorvex/InternalCalls.h"
#include "Runtime/Bindings/InternalCallTables.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace
{
// Maps the name of a generated table to the set of texts that table must register. The key is the
// short class name, while the texts carry the full one: "SceneManager" holds a text that starts
// with TarvoEngine.SceneManagement.SceneManager. Both tests use it, one to compare against the
// tables and one as the list of texts to look up, so adding or removing a binding means changing
// its row here as well as the table.
const std::map<std::string, std::set<std::string>>& ExpectedTexts()
{
    // A text is the full type name, "::", the method name and the parameter types in brackets,
    // separated by commas without spaces. It has no return type. "&" marks a parameter passed by
    // reference, "[]" an array and "/" a nested type, as in
    // TarvoEngine.Mesh/InternalShaderChannel. Texts are compared character by character, so a
    // space or a short type name such as "int" for System.Int32 makes a row miss. Long texts are
    // split into adjacent literals that the language joins, so a comma dropped between two rows
    // fuses them into one text.
    static const std::map<std::string, std::set<std::string>> texts = {
        {"Object",
         {"TarvoEngine.Object::Internal_CloneSingle(TarvoEngine.Object)",
          "TarvoEngine.Object::Internal_CloneSingleWithParent(TarvoEngine.Object,TarvoEngine.Transform,System.Boolean)",
          "TarvoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(TarvoEngine.Object,TarvoEngine.Vector3&,"
          "TarvoEngine.Quaternion&)",
          "TarvoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(TarvoEngine.Object,TarvoEngine."
          "Transform,TarvoEngine.Vector3&,TarvoEngine.Quaternion&)",
          "TarvoEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()",
          "TarvoEngine.Object::EnsureRunningOnMainThread()",
          "TarvoEngine.Object::Destroy(TarvoEngine.Object,System.Single)",
          "TarvoEngine.Object::DestroyObject(TarvoEngine.Object,System.Single)",
          "TarvoEngine.Object::DestroyImmediate(TarvoEngine.Object,System.Boolean)",
          "TarvoEngine.Object::DontDestroyOnLoad(TarvoEngine.Object)",
          "TarvoEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)", "TarvoEngine.Object::get_name()",
          "TarvoEngine.Object::set_name(System.String)", "TarvoEngine.Object::get_hideFlags()",
          "TarvoEngine.Object::set_hideFlags(TarvoEngine.HideFlags)", "TarvoEngine.Object::ToString()",
          "TarvoEngine.Object::FindObjectsOfType(System.Type)",
          "TarvoEngine.Object::FindSceneObjectsOfType(System.Type)",
          "TarvoEngine.Object::FindObjectsOfTypeIncludingAssets(System.Type)"}},
        {"Component",
         {"TarvoEngine.Component::get_transform()", "TarvoEngine.Component::CompareTag(System.String)",
          "TarvoEngine.Component::get_gameObject()",
          "TarvoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)",
          "TarvoEngine.Component::GetComponent(System.String)",
          "TarvoEngine.Component::GetComponentsForListInternal(System.Type,System.Object)",
          "TarvoEngine.Component::SendMessage(System.String,System.Object,TarvoEngine.SendMessageOptions)",
          "TarvoEngine.Component::SendMessageUpwards(System.String,System.Object,TarvoEngine.SendMessageOptions)",
          "TarvoEngine.Component::BroadcastMessage(System.String,System.Object,TarvoEngine.SendMessageOptions)"}},
        {"GameObject",
         {"TarvoEngine.GameObject::Internal_CreateGameObject(TarvoEngine.GameObject,System.String)",
          "TarvoEngine.GameObject::CreatePrimitive(TarvoEngine.PrimitiveType)",
          "TarvoEngine.GameObject::Find(System.String)",
          "TarvoEngine.GameObject::FindGameObjectsWithTag(System.String)",
          "TarvoEngine.GameObject::get_transform()",
          "TarvoEngine.GameObject::get_layer()",
          "TarvoEngine.GameObject::set_layer(System.Int32)",
          "TarvoEngine.GameObject::SetActive(System.Boolean)",
          "TarvoEngine.GameObject::get_activeSelf()",
          "TarvoEngine.GameObject::get_activeInHierarchy()",
          "TarvoEngine.GameObject::get_tag()",
          "TarvoEngine.GameObject::set_tag(System.String)",
          "TarvoEngine.GameObject::CompareTag(System.String)",
          "TarvoEngine.GameObject::Internal_AddComponentWithType(System.Type)",
          "TarvoEngine.GameObject::GetComponent(System.Type)",
          "TarvoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
          "TarvoEngine.GameObject::GetComponentByName(System.String)",
          "TarvoEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)",
          "TarvoEngine.GameObject::GetComponentInParent(System.Type)",
          "TarvoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,"
          "System.Boolean,System.Object)",
          "TarvoEngine.GameObject::SendMessage(System.String,System.Object,TarvoEngine.SendMessageOptions)",
          "TarvoEngine.GameObject::SendMessageUpwards(System.String,System.Object,TarvoEngine.SendMessageOptions)",
          "TarvoEngine.GameObject::BroadcastMessage(System.String,System.Object,TarvoEngine.SendMessageOptions)"}},
        {"GameBehaviour",
         {"TarvoEngine.GameBehaviour::Invoke(System.String,System.Single)",
          "TarvoEngine.GameBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",
          "TarvoEngine.GameBehaviour::CancelInvoke(System.String)",
          "TarvoEngine.GameBehaviour::Internal_CancelInvokeAll()",
          "TarvoEngine.GameBehaviour::IsInvoking(System.String)", "TarvoEngine.GameBehaviour::Internal_IsInvokingAll()",
          "TarvoEngine.GameBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",
          "TarvoEngine.GameBehaviour::StartCoroutine(System.String,System.Object)",
          "TarvoEngine.GameBehaviour::StopCoroutine(System.String)",
          "TarvoEngine.GameBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",
          "TarvoEngine.GameBehaviour::StopCoroutine_Auto(TarvoEngine.Coroutine)",
          "TarvoEngine.GameBehaviour::StopAllCoroutines()", "TarvoEngine.GameBehaviour::get_useGUILayout()",
          "TarvoEngine.GameBehaviour::set_useGUILayout(System.Boolean)"}},
        {"ScriptableObject",
         {"TarvoEngine.ScriptableObject::Internal_CreateScriptableObject(TarvoEngine.ScriptableObject)",
          "TarvoEngine.ScriptableObject::CreateInstance(System.String)",
          "TarvoEngine.ScriptableObject::CreateInstanceFromType(System.Type)"}},
        {"Coroutine", {"TarvoEngine.Coroutine::ReleaseCoroutine()"}},
        {"AsyncOperation",
         {"TarvoEngine.AsyncOperation::InternalDestroy()", "TarvoEngine.AsyncOperation::get_isDone()",
          "TarvoEngine.AsyncOperation::get_progress()", "TarvoEngine.AsyncOperation::get_priority()",
          "TarvoEngine.AsyncOperation::set_priority(System.Int32)",
          "TarvoEngine.AsyncOperation::get_allowSceneActivation()",
          "TarvoEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)"}},
        {"AssetBundleCreateRequest",
         {"TarvoEngine.AssetBundleCreateRequest::get_assetBundle()",
          "TarvoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()"}},
        {"AssetBundleRequest",
         {"TarvoEngine.AssetBundleRequest::get_asset()", "TarvoEngine.AssetBundleRequest::get_allAssets()"}},
        {"Resources",
         {"TarvoEngine.Resources::FindObjectsOfTypeAll(System.Type)",
          "TarvoEngine.Resources::Load(System.String,System.Type)",
          "TarvoEngine.Resources::GetBuiltinResource(System.Type,System.String)",
          "TarvoEngine.Resources::UnloadAsset(TarvoEngine.Object)", "TarvoEngine.Resources::UnloadUnusedAssets()"}},
        {"SceneManager",
         {"TarvoEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,System.Int32,"
          "System.Boolean,System.Boolean)"}},
        {"Physics",
         {"TarvoEngine.Physics::INTERNAL_get_gravity(TarvoEngine.Vector3&)",
          "TarvoEngine.Physics::INTERNAL_set_gravity(TarvoEngine.Vector3&)",
          "TarvoEngine.Physics::INTERNAL_CALL_RaycastAll(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,"
          "System.Int32,TarvoEngine.QueryTriggerInteraction)",
          "TarvoEngine.Physics::IgnoreCollision(TarvoEngine.Collider,TarvoEngine.Collider,System.Boolean)",
          "TarvoEngine.Physics::IgnoreLayerCollision(System.Int32,System.Int32,System.Boolean)",
          "TarvoEngine.Physics::GetIgnoreLayerCollision(System.Int32,System.Int32)",
          "TarvoEngine.Physics::INTERNAL_CALL_Internal_Raycast(TarvoEngine.Vector3&,TarvoEngine.Vector3&,"
          "TarvoEngine.RaycastHit&,System.Single,System.Int32,TarvoEngine.QueryTriggerInteraction)",
          "TarvoEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(TarvoEngine.Vector3&,TarvoEngine.Vector3&,"
          "System.Single,TarvoEngine.Vector3&,TarvoEngine.RaycastHit&,System.Single,System.Int32,"
          "TarvoEngine.QueryTriggerInteraction)",
          "TarvoEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(TarvoEngine.Vector3&,TarvoEngine.Vector3&,"
          "System.Single,System.Int32,TarvoEngine.QueryTriggerInteraction)"}},
        {"ContactPoint", {"TarvoEngine.ContactPoint::ColliderFromInstanceId(System.Int32)"}},
        {"Rigidbody",
         {"TarvoEngine.Rigidbody::INTERNAL_get_velocity(TarvoEngine.Vector3&)",
          "TarvoEngine.Rigidbody::INTERNAL_set_velocity(TarvoEngine.Vector3&)",
          "TarvoEngine.Rigidbody::INTERNAL_get_angularVelocity(TarvoEngine.Vector3&)",
          "TarvoEngine.Rigidbody::INTERNAL_set_angularVelocity(TarvoEngine.Vector3&)",
          "TarvoEngine.Rigidbody::get_mass()", "TarvoEngine.Rigidbody::INTERNAL_get_rotation(TarvoEngine.Quaternion&)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_AddForce(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,"
          "TarvoEngine.ForceMode)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_AddRelativeForce(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,"
          "TarvoEngine.ForceMode)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_AddTorque(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,"
          "TarvoEngine.ForceMode)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_AddRelativeTorque(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,"
          "TarvoEngine.ForceMode)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_AddForceAtPosition(TarvoEngine.Rigidbody,TarvoEngine.Vector3&,"
          "TarvoEngine.Vector3&,TarvoEngine.ForceMode)",
          "TarvoEngine.Rigidbody::INTERNAL_CALL_MoveRotation(TarvoEngine.Rigidbody,TarvoEngine.Quaternion&)"}},
        {"Collider",
         {"TarvoEngine.Collider::get_enabled()", "TarvoEngine.Collider::set_enabled(System.Boolean)",
          "TarvoEngine.Collider::get_attachedRigidbody()", "TarvoEngine.Collider::set_isTrigger(System.Boolean)",
          "TarvoEngine.Collider::INTERNAL_CALL_ClosestPointOnBounds(TarvoEngine.Collider,TarvoEngine.Vector3&,"
          "TarvoEngine.Vector3&)",
          "TarvoEngine.Collider::INTERNAL_get_bounds(TarvoEngine.Bounds&)",
          "TarvoEngine.Collider::INTERNAL_CALL_Internal_Raycast(TarvoEngine.Collider,TarvoEngine.Ray&,"
          "TarvoEngine.RaycastHit&,System.Single)"}},
        {"BoxCollider",
         {"TarvoEngine.BoxCollider::INTERNAL_get_center(TarvoEngine.Vector3&)",
          "TarvoEngine.BoxCollider::INTERNAL_set_center(TarvoEngine.Vector3&)",
          "TarvoEngine.BoxCollider::INTERNAL_get_size(TarvoEngine.Vector3&)",
          "TarvoEngine.BoxCollider::INTERNAL_set_size(TarvoEngine.Vector3&)"}},
        {"SphereCollider",
         {"TarvoEngine.SphereCollider::INTERNAL_get_center(TarvoEngine.Vector3&)",
          "TarvoEngine.SphereCollider::get_radius()"}},
        {"CapsuleCollider", {"TarvoEngine.CapsuleCollider::get_height()"}},
        {"Behaviour",
         {"TarvoEngine.Behaviour::get_enabled()", "TarvoEngine.Behaviour::set_enabled(System.Boolean)",
          "TarvoEngine.Behaviour::get_isActiveAndEnabled()"}},
        {"Transform",
         {"TarvoEngine.Transform::INTERNAL_get_position(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_set_position(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_get_localPosition(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_set_localPosition(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_get_rotation(TarvoEngine.Quaternion&)",
          "TarvoEngine.Transform::INTERNAL_set_rotation(TarvoEngine.Quaternion&)",
          "TarvoEngine.Transform::INTERNAL_get_localRotation(TarvoEngine.Quaternion&)",
          "TarvoEngine.Transform::INTERNAL_set_localRotation(TarvoEngine.Quaternion&)",
          "TarvoEngine.Transform::INTERNAL_get_localScale(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_set_localScale(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_get_lossyScale(TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_get_worldToLocalMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Transform::INTERNAL_get_localToWorldMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Transform::get_parentInternal()",
          "TarvoEngine.Transform::set_parentInternal(TarvoEngine.Transform)",
          "TarvoEngine.Transform::SetParent(TarvoEngine.Transform,System.Boolean)",
          "TarvoEngine.Transform::INTERNAL_CALL_TransformDirection(TarvoEngine.Transform,TarvoEngine.Vector3&,"
          "TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_CALL_InverseTransformDirection(TarvoEngine.Transform,TarvoEngine.Vector3&,"
          "TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_CALL_TransformPoint(TarvoEngine.Transform,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Transform::INTERNAL_CALL_InverseTransformPoint(TarvoEngine.Transform,TarvoEngine.Vector3&,"
          "TarvoEngine.Vector3&)",
          "TarvoEngine.Transform::INTERNAL_CALL_RotateAroundInternal(TarvoEngine.Transform,TarvoEngine.Vector3&,System."
          "Single)",
          "TarvoEngine.Transform::INTERNAL_CALL_LookAt(TarvoEngine.Transform,TarvoEngine.Vector3&,TarvoEngine.Vector3&"
          ")",
          "TarvoEngine.Transform::get_root()",
          "TarvoEngine.Transform::get_childCount()",
          "TarvoEngine.Transform::DetachChildren()",
          "TarvoEngine.Transform::SetAsFirstSibling()",
          "TarvoEngine.Transform::Find(System.String)",
          "TarvoEngine.Transform::IsChildOf(TarvoEngine.Transform)",
          "TarvoEngine.Transform::get_hasChanged()",
          "TarvoEngine.Transform::set_hasChanged(System.Boolean)",
          "TarvoEngine.Transform::GetChild(System.Int32)"}},
        {"Vector3",
         {"TarvoEngine.Vector3::INTERNAL_CALL_Slerp(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,"
          "TarvoEngine.Vector3&)",
          "TarvoEngine.Vector3::INTERNAL_CALL_RotateTowards(TarvoEngine.Vector3&,TarvoEngine.Vector3&,System.Single,"
          "System.Single,TarvoEngine.Vector3&)"}},
        {"Quaternion",
         {"TarvoEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,TarvoEngine.Vector3&,TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_FromToRotation(TarvoEngine.Vector3&,TarvoEngine.Vector3&,"
          "TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_LookRotation(TarvoEngine.Vector3&,TarvoEngine.Vector3&,"
          "TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Slerp(TarvoEngine.Quaternion&,TarvoEngine.Quaternion&,System.Single,"
          "TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Lerp(TarvoEngine.Quaternion&,TarvoEngine.Quaternion&,System.Single,"
          "TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Inverse(TarvoEngine.Quaternion&,TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(TarvoEngine.Quaternion&,TarvoEngine.Vector3&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(TarvoEngine.Vector3&,TarvoEngine.Quaternion&)",
          "TarvoEngine.Quaternion::INTERNAL_CALL_Internal_ToAxisAngleRad(TarvoEngine.Quaternion&,TarvoEngine.Vector3&,"
          "System.Single&)"}},
        {"Matrix4x4",
         {"TarvoEngine.Matrix4x4::INTERNAL_CALL_Inverse(TarvoEngine.Matrix4x4&,TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Matrix4x4::INTERNAL_CALL_TRS(TarvoEngine.Vector3&,TarvoEngine.Quaternion&,TarvoEngine.Vector3&,"
          "TarvoEngine.Matrix4x4&)"}},
        {"Mathf",
         {"TarvoEngine.Mathf::IsPowerOfTwo(System.Int32)",
          "TarvoEngine.Mathf::PerlinNoise(System.Single,System.Single)"}},
        {"Random",
         {"TarvoEngine.Random::InitState(System.Int32)", "TarvoEngine.Random::Range(System.Single,System.Single)",
          "TarvoEngine.Random::RandomRangeInt(System.Int32,System.Int32)", "TarvoEngine.Random::get_value()",
          "TarvoEngine.Random::INTERNAL_get_rotationUniform(TarvoEngine.Quaternion&)"}},
        {"LayerMask", {"TarvoEngine.LayerMask::NameToLayer(System.String)"}},
        {"CharacterController",
         {"TarvoEngine.CharacterController::INTERNAL_CALL_Move(TarvoEngine.CharacterController,TarvoEngine.Vector3&)"}},
        {"AudioClip",
         {"TarvoEngine.AudioClip::get_length()", "TarvoEngine.AudioClip::get_samples()",
          "TarvoEngine.AudioClip::get_channels()", "TarvoEngine.AudioClip::get_frequency()",
          "TarvoEngine.AudioClip::get_loadState()"}},
        {"AudioListener",
         {"TarvoEngine.AudioListener::get_volume()", "TarvoEngine.AudioListener::set_volume(System.Single)"}},
        {"AudioSource",
         {"TarvoEngine.AudioSource::get_volume()", "TarvoEngine.AudioSource::set_volume(System.Single)",
          "TarvoEngine.AudioSource::set_pitch(System.Single)", "TarvoEngine.AudioSource::get_time()",
          "TarvoEngine.AudioSource::set_time(System.Single)", "TarvoEngine.AudioSource::get_clip()",
          "TarvoEngine.AudioSource::set_clip(TarvoEngine.AudioClip)",
          "TarvoEngine.AudioSource::set_outputAudioMixerGroup(TarvoEngine.Audio.AudioMixerGroup)",
          "TarvoEngine.AudioSource::Play(System.UInt64)", "TarvoEngine.AudioSource::Stop()",
          "TarvoEngine.AudioSource::INTERNAL_CALL_Pause(TarvoEngine.AudioSource)",
          "TarvoEngine.AudioSource::get_isPlaying()",
          "TarvoEngine.AudioSource::PlayOneShot(TarvoEngine.AudioClip,System.Single)",
          "TarvoEngine.AudioSource::set_loop(System.Boolean)",
          "TarvoEngine.AudioSource::set_playOnAwake(System.Boolean)",
          "TarvoEngine.AudioSource::set_spatialBlend(System.Single)"}},
        // Time, preferences, screen, cursor, displays and device facts.
        {"Time",
         {"TarvoEngine.Time::get_time()", "TarvoEngine.Time::get_timeSinceLevelLoad()",
          "TarvoEngine.Time::get_deltaTime()", "TarvoEngine.Time::get_fixedTime()",
          "TarvoEngine.Time::get_unscaledTime()", "TarvoEngine.Time::get_unscaledDeltaTime()",
          "TarvoEngine.Time::get_fixedDeltaTime()", "TarvoEngine.Time::set_fixedDeltaTime(System.Single)",
          "TarvoEngine.Time::get_maximumDeltaTime()", "TarvoEngine.Time::set_maximumDeltaTime(System.Single)",
          "TarvoEngine.Time::get_smoothDeltaTime()", "TarvoEngine.Time::get_timeScale()",
          "TarvoEngine.Time::set_timeScale(System.Single)", "TarvoEngine.Time::get_frameCount()",
          "TarvoEngine.Time::get_realtimeSinceStartup()"}},
        {"PlayerPrefs",
         {"TarvoEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)",
          "TarvoEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)",
          "TarvoEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
          "TarvoEngine.PlayerPrefs::GetInt(System.String,System.Int32)",
          "TarvoEngine.PlayerPrefs::GetFloat(System.String,System.Single)",
          "TarvoEngine.PlayerPrefs::GetString(System.String,System.String)",
          "TarvoEngine.PlayerPrefs::HasKey(System.String)", "TarvoEngine.PlayerPrefs::DeleteKey(System.String)",
          "TarvoEngine.PlayerPrefs::DeleteAll()", "TarvoEngine.PlayerPrefs::Save()"}},
        {"Screen",
         {"TarvoEngine.Screen::get_resolutions()",
          "TarvoEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)",
          "TarvoEngine.Screen::get_width()", "TarvoEngine.Screen::get_height()", "TarvoEngine.Screen::get_dpi()"}},
        {"Cursor",
         {"TarvoEngine.Cursor::set_visible(System.Boolean)", "TarvoEngine.Cursor::get_lockState()",
          "TarvoEngine.Cursor::set_lockState(TarvoEngine.CursorLockMode)"}},
        {"Display",
         {"TarvoEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
          "TarvoEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",
          "TarvoEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)"}},
        {"SystemInfo",
         {"TarvoEngine.SystemInfo::get_operatingSystem()",
          "TarvoEngine.SystemInfo::get_operatingSystemFamily()",
          "TarvoEngine.SystemInfo::get_processorType()",
          "TarvoEngine.SystemInfo::get_processorCount()",
          "TarvoEngine.SystemInfo::get_systemMemorySize()",
          "TarvoEngine.SystemInfo::get_graphicsMemorySize()",
          "TarvoEngine.SystemInfo::get_graphicsDeviceName()",
          "TarvoEngine.SystemInfo::get_graphicsDeviceVendor()",
          "TarvoEngine.SystemInfo::get_graphicsDeviceID()",
          "TarvoEngine.SystemInfo::get_graphicsDeviceVendorID()",
          "TarvoEngine.SystemInfo::get_graphicsDeviceVersion()",
          "TarvoEngine.SystemInfo::get_graphicsShaderLevel()",
          "TarvoEngine.SystemInfo::get_supportsShadows()",
          "TarvoEngine.SystemInfo::get_supportsRenderTextures()",
          "TarvoEngine.SystemInfo::get_supportsImageEffects()",
          "TarvoEngine.SystemInfo::get_supports3DTextures()",
          "TarvoEngine.SystemInfo::get_supportsComputeShaders()",
          "TarvoEngine.SystemInfo::get_supportsInstancing()",
          "TarvoEngine.SystemInfo::get_supportedRenderTargetCount()",
          "TarvoEngine.SystemInfo::SupportsRenderTextureFormat(TarvoEngine.RenderTextureFormat)",
          "TarvoEngine.SystemInfo::get_deviceUniqueIdentifier()",
          "TarvoEngine.SystemInfo::get_deviceName()",
          "TarvoEngine.SystemInfo::get_deviceModel()",
          "TarvoEngine.SystemInfo::get_supportsAccelerometer()",
          "TarvoEngine.SystemInfo::get_supportsGyroscope()",
          "TarvoEngine.SystemInfo::get_supportsLocationService()",
          "TarvoEngine.SystemInfo::get_supportsVibration()",
          "TarvoEngine.SystemInfo::get_deviceType()"}},
        {"Debug",
         {"TarvoEngine.Debug::INTERNAL_CALL_DrawLine(TarvoEngine.Vector3&,TarvoEngine.Vector3&,TarvoEngine.Color&,"
          "System.Single,System.Boolean)",
          "TarvoEngine.Debug::Break()"}},
        {"DebugLogHandler",
         {"TarvoEngine.DebugLogHandler::Internal_Log(TarvoEngine.LogType,System.String,TarvoEngine.Object)",
          "TarvoEngine.DebugLogHandler::Internal_LogException(System.Exception,TarvoEngine.Object)"}},
        {"Animation",
         {"TarvoEngine.Animation::get_clip()", "TarvoEngine.Animation::set_clip(TarvoEngine.AnimationClip)",
          "TarvoEngine.Animation::INTERNAL_CALL_Stop(TarvoEngine.Animation)",
          "TarvoEngine.Animation::Internal_StopByName(System.String)",
          "TarvoEngine.Animation::Internal_RewindByName(System.String)",
          "TarvoEngine.Animation::INTERNAL_CALL_Rewind(TarvoEngine.Animation)",
          "TarvoEngine.Animation::INTERNAL_CALL_Sample(TarvoEngine.Animation)",
          "TarvoEngine.Animation::get_isPlaying()", "TarvoEngine.Animation::IsPlaying(System.String)",
          "TarvoEngine.Animation::Play(System.String,TarvoEngine.PlayMode)",
          "TarvoEngine.Animation::CrossFade(System.String,System.Single,TarvoEngine.PlayMode)",
          "TarvoEngine.Animation::Blend(System.String,System.Single,System.Single)",
          "TarvoEngine.Animation::AddClip(TarvoEngine.AnimationClip,System.String,System.Int32,System.Int32,System."
          "Boolean)",
          "TarvoEngine.Animation::RemoveClip(TarvoEngine.AnimationClip)", "TarvoEngine.Animation::GetClipCount()",
          "TarvoEngine.Animation::PlayDefaultAnimation(TarvoEngine.PlayMode)",
          "TarvoEngine.Animation::GetState(System.String)", "TarvoEngine.Animation::GetStateAtIndex(System.Int32)",
          "TarvoEngine.Animation::GetStateCount()"}},
        {"AnimationState",
         {"TarvoEngine.AnimationState::get_enabled()",
          "TarvoEngine.AnimationState::set_enabled(System.Boolean)",
          "TarvoEngine.AnimationState::get_weight()",
          "TarvoEngine.AnimationState::set_weight(System.Single)",
          "TarvoEngine.AnimationState::get_wrapMode()",
          "TarvoEngine.AnimationState::set_wrapMode(TarvoEngine.WrapMode)",
          "TarvoEngine.AnimationState::get_time()",
          "TarvoEngine.AnimationState::set_time(System.Single)",
          "TarvoEngine.AnimationState::get_normalizedTime()",
          "TarvoEngine.AnimationState::set_normalizedTime(System.Single)",
          "TarvoEngine.AnimationState::get_speed()",
          "TarvoEngine.AnimationState::set_speed(System.Single)",
          "TarvoEngine.AnimationState::get_length()",
          "TarvoEngine.AnimationState::get_layer()",
          "TarvoEngine.AnimationState::set_layer(System.Int32)",
          "TarvoEngine.AnimationState::get_clip()",
          "TarvoEngine.AnimationState::AddMixingTransform(TarvoEngine.Transform,System.Boolean)",
          "TarvoEngine.AnimationState::RemoveMixingTransform(TarvoEngine.Transform)",
          "TarvoEngine.AnimationState::get_name()",
          "TarvoEngine.AnimationState::set_blendMode(TarvoEngine.AnimationBlendMode)"}},
        {"AnimationClip",
         {"TarvoEngine.AnimationClip::SampleAnimation(TarvoEngine.GameObject,System.Single)",
          "TarvoEngine.AnimationClip::get_length()"}},
        {"AnimationCurve",
         {"TarvoEngine.AnimationCurve::Init(TarvoEngine.Keyframe[])", "TarvoEngine.AnimationCurve::Cleanup()",
          "TarvoEngine.AnimationCurve::Evaluate(System.Single)", "TarvoEngine.AnimationCurve::get_length()",
          "TarvoEngine.AnimationCurve::GetKeys()"}},
        {"UnhandledExceptionHandler",
         {"TarvoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,"
          "System.String)"}},
        {"Texture",
         {"TarvoEngine.Texture::get_filterMode()", "TarvoEngine.Texture::set_filterMode(TarvoEngine.FilterMode)",
          "TarvoEngine.Texture::get_anisoLevel()", "TarvoEngine.Texture::set_anisoLevel(System.Int32)",
          "TarvoEngine.Texture::get_wrapMode()", "TarvoEngine.Texture::set_wrapMode(TarvoEngine.TextureWrapMode)",
          "TarvoEngine.Texture::get_mipMapBias()", "TarvoEngine.Texture::Internal_GetWidth(TarvoEngine.Texture)",
          "TarvoEngine.Texture::Internal_GetHeight(TarvoEngine.Texture)",
          "TarvoEngine.Texture::INTERNAL_get_texelSize(TarvoEngine.Vector2&)"}},
        {"Texture2D",
         {"TarvoEngine.Texture2D::Internal_Create(TarvoEngine.Texture2D,System.Int32,System.Int32,"
          "TarvoEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",
          "TarvoEngine.Texture2D::get_mipmapCount()", "TarvoEngine.Texture2D::get_format()",
          "TarvoEngine.Texture2D::get_whiteTexture()",
          "TarvoEngine.Texture2D::INTERNAL_CALL_SetPixel(TarvoEngine.Texture2D,System.Int32,System.Int32,"
          "TarvoEngine.Color&)",
          "TarvoEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(TarvoEngine.Texture2D,System.Single,System.Single,"
          "TarvoEngine.Color&)",
          "TarvoEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,TarvoEngine.Color[],"
          "System.Int32)",
          "TarvoEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
          "TarvoEngine.Texture2D::Apply(System.Boolean,System.Boolean)"}},
        {"Cubemap",
         {"TarvoEngine.Cubemap::Internal_Create(TarvoEngine.Cubemap,System.Int32,TarvoEngine.TextureFormat,"
          "System.Boolean)",
          "TarvoEngine.Cubemap::INTERNAL_CALL_SetPixel(TarvoEngine.Cubemap,TarvoEngine.CubemapFace,System.Int32,"
          "System.Int32,TarvoEngine.Color&)"}},
        {"Shader",
         {"TarvoEngine.Shader::Find(System.String)", "TarvoEngine.Shader::get_isSupported()",
          "TarvoEngine.Shader::EnableKeyword(System.String)", "TarvoEngine.Shader::DisableKeyword(System.String)",
          "TarvoEngine.Shader::get_globalMaximumLOD()", "TarvoEngine.Shader::set_globalMaximumLOD(System.Int32)",
          "TarvoEngine.Shader::SetGlobalFloatImpl(System.Int32,System.Single)",
          "TarvoEngine.Shader::INTERNAL_CALL_SetGlobalVectorImpl(System.Int32,TarvoEngine.Vector4&)",
          "TarvoEngine.Shader::INTERNAL_CALL_SetGlobalMatrixImpl(System.Int32,TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Shader::SetGlobalTextureImpl(System.Int32,TarvoEngine.Texture)",
          "TarvoEngine.Shader::PropertyToID(System.String)"}},
        {"Material",
         {"TarvoEngine.Material::get_shader()",
          "TarvoEngine.Material::set_shader(TarvoEngine.Shader)",
          "TarvoEngine.Material::SetFloatImpl(System.Int32,System.Single)",
          "TarvoEngine.Material::SetIntImpl(System.Int32,System.Int32)",
          "TarvoEngine.Material::INTERNAL_CALL_SetColorImpl(TarvoEngine.Material,System.Int32,TarvoEngine.Color&)",
          "TarvoEngine.Material::INTERNAL_CALL_SetVectorImpl(TarvoEngine.Material,System.Int32,TarvoEngine.Vector4&)",
          "TarvoEngine.Material::INTERNAL_CALL_SetMatrixImpl(TarvoEngine.Material,System.Int32,"
          "TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Material::SetTextureImpl(System.Int32,TarvoEngine.Texture)",
          "TarvoEngine.Material::GetFloatImpl(System.Int32)",
          "TarvoEngine.Material::INTERNAL_CALL_GetColorImpl(TarvoEngine.Material,System.Int32,TarvoEngine.Color&)",
          "TarvoEngine.Material::INTERNAL_CALL_GetVectorImpl(TarvoEngine.Material,System.Int32,TarvoEngine.Vector4&)",
          "TarvoEngine.Material::GetTextureImpl(System.Int32)",
          "TarvoEngine.Material::INTERNAL_CALL_SetTextureOffsetImpl(TarvoEngine.Material,System.Int32,"
          "TarvoEngine.Vector2&)",
          "TarvoEngine.Material::INTERNAL_CALL_SetTextureScaleImpl(TarvoEngine.Material,System.Int32,"
          "TarvoEngine.Vector2&)",
          "TarvoEngine.Material::HasProperty(System.Int32)",
          "TarvoEngine.Material::get_passCount()",
          "TarvoEngine.Material::SetPass(System.Int32)",
          "TarvoEngine.Material::set_renderQueue(System.Int32)",
          "TarvoEngine.Material::Internal_CreateWithString(TarvoEngine.Material,System.String)",
          "TarvoEngine.Material::Internal_CreateWithShader(TarvoEngine.Material,TarvoEngine.Shader)",
          "TarvoEngine.Material::Internal_CreateWithMaterial(TarvoEngine.Material,TarvoEngine.Material)",
          "TarvoEngine.Material::CopyPropertiesFromMaterial(TarvoEngine.Material)",
          "TarvoEngine.Material::EnableKeyword(System.String)",
          "TarvoEngine.Material::DisableKeyword(System.String)"}},
        {"Mesh",
         {"TarvoEngine.Mesh::Internal_Create(TarvoEngine.Mesh)",
          "TarvoEngine.Mesh::Clear(System.Boolean)",
          "TarvoEngine.Mesh::get_canAccess()",
          "TarvoEngine.Mesh::PrintErrorCantAccessMesh(TarvoEngine.Mesh/InternalShaderChannel)",
          "TarvoEngine.Mesh::PrintErrorCantAccessMeshForIndices()",
          "TarvoEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()",
          "TarvoEngine.Mesh::PrintErrorBadSubmeshIndexIndices()",
          "TarvoEngine.Mesh::SetArrayForChannelImpl(TarvoEngine.Mesh/InternalShaderChannel,"
          "TarvoEngine.Mesh/InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
          "TarvoEngine.Mesh::GetAllocArrayFromChannelImpl(TarvoEngine.Mesh/InternalShaderChannel,"
          "TarvoEngine.Mesh/InternalVertexChannelType,System.Int32)",
          "TarvoEngine.Mesh::HasChannel(TarvoEngine.Mesh/InternalShaderChannel)",
          "TarvoEngine.Mesh::ExtractArrayFromList(System.Object)",
          "TarvoEngine.Mesh::GetTrianglesImpl(System.Int32)",
          "TarvoEngine.Mesh::GetIndicesImpl(System.Int32)",
          "TarvoEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
          "TarvoEngine.Mesh::INTERNAL_get_bounds(TarvoEngine.Bounds&)",
          "TarvoEngine.Mesh::RecalculateBounds()",
          "TarvoEngine.Mesh::RecalculateNormals()",
          "TarvoEngine.Mesh::get_vertexCount()",
          "TarvoEngine.Mesh::get_subMeshCount()",
          "TarvoEngine.Mesh::MarkDynamic()"}},
        {"MeshFilter",
         {"TarvoEngine.MeshFilter::get_mesh()", "TarvoEngine.MeshFilter::set_mesh(TarvoEngine.Mesh)",
          "TarvoEngine.MeshFilter::set_sharedMesh(TarvoEngine.Mesh)"}},
        {"Renderer",
         {"TarvoEngine.Renderer::get_enabled()", "TarvoEngine.Renderer::set_enabled(System.Boolean)",
          "TarvoEngine.Renderer::get_shadowCastingMode()",
          "TarvoEngine.Renderer::set_shadowCastingMode(TarvoEngine.Rendering.ShadowCastingMode)",
          "TarvoEngine.Renderer::set_receiveShadows(System.Boolean)", "TarvoEngine.Renderer::get_material()",
          "TarvoEngine.Renderer::set_material(TarvoEngine.Material)", "TarvoEngine.Renderer::get_sharedMaterial()",
          "TarvoEngine.Renderer::set_sharedMaterial(TarvoEngine.Material)", "TarvoEngine.Renderer::get_materials()",
          "TarvoEngine.Renderer::set_materials(TarvoEngine.Material[])", "TarvoEngine.Renderer::get_sharedMaterials()",
          "TarvoEngine.Renderer::set_sharedMaterials(TarvoEngine.Material[])",
          "TarvoEngine.Renderer::INTERNAL_get_bounds(TarvoEngine.Bounds&)",
          "TarvoEngine.Renderer::get_sortingLayerID()", "TarvoEngine.Renderer::get_sortingOrder()"}},
        {"Camera",
         {"TarvoEngine.Camera::get_fieldOfView()",
          "TarvoEngine.Camera::set_fieldOfView(System.Single)",
          "TarvoEngine.Camera::get_nearClipPlane()",
          "TarvoEngine.Camera::set_nearClipPlane(System.Single)",
          "TarvoEngine.Camera::get_farClipPlane()",
          "TarvoEngine.Camera::set_farClipPlane(System.Single)",
          "TarvoEngine.Camera::get_orthographicSize()",
          "TarvoEngine.Camera::set_orthographicSize(System.Single)",
          "TarvoEngine.Camera::get_orthographic()",
          "TarvoEngine.Camera::set_orthographic(System.Boolean)",
          "TarvoEngine.Camera::get_depth()",
          "TarvoEngine.Camera::set_depth(System.Single)",
          "TarvoEngine.Camera::get_aspect()",
          "TarvoEngine.Camera::set_aspect(System.Single)",
          "TarvoEngine.Camera::get_cullingMask()",
          "TarvoEngine.Camera::set_cullingMask(System.Int32)",
          "TarvoEngine.Camera::get_eventMask()",
          "TarvoEngine.Camera::set_eventMask(System.Int32)",
          "TarvoEngine.Camera::INTERNAL_set_backgroundColor(TarvoEngine.Color&)",
          "TarvoEngine.Camera::INTERNAL_get_rect(TarvoEngine.Rect&)",
          "TarvoEngine.Camera::INTERNAL_set_rect(TarvoEngine.Rect&)",
          "TarvoEngine.Camera::INTERNAL_get_pixelRect(TarvoEngine.Rect&)",
          "TarvoEngine.Camera::get_targetTexture()",
          "TarvoEngine.Camera::set_targetTexture(TarvoEngine.RenderTexture)",
          "TarvoEngine.Camera::get_pixelWidth()",
          "TarvoEngine.Camera::get_pixelHeight()",
          "TarvoEngine.Camera::INTERNAL_get_worldToCameraMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Camera::INTERNAL_set_worldToCameraMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Camera::INTERNAL_get_projectionMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Camera::INTERNAL_set_projectionMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Camera::get_clearFlags()",
          "TarvoEngine.Camera::set_clearFlags(TarvoEngine.CameraClearFlags)",
          "TarvoEngine.Camera::get_targetDisplay()",
          "TarvoEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine."
          "Vector3&)",
          "TarvoEngine.Camera::INTERNAL_CALL_ScreenPointToRay(TarvoEngine.Camera,TarvoEngine.Vector3&,TarvoEngine.Ray&"
          ")",
          "TarvoEngine.Camera::get_main()",
          "TarvoEngine.Camera::get_current()",
          "TarvoEngine.Camera::get_allCamerasCount()",
          "TarvoEngine.Camera::GetAllCameras(TarvoEngine.Camera[])",
          "TarvoEngine.Camera::Render()",
          "TarvoEngine.Camera::get_depthTextureMode()",
          "TarvoEngine.Camera::set_depthTextureMode(TarvoEngine.DepthTextureMode)",
          "TarvoEngine.Camera::INTERNAL_CALL_RaycastTry(TarvoEngine.Camera,TarvoEngine.Ray&,System.Single,System."
          "Int32)",
          "TarvoEngine.Camera::INTERNAL_CALL_RaycastTry2D(TarvoEngine.Camera,TarvoEngine.Ray&,System.Single,System."
          "Int32)"}},
        {"GL",
         {"TarvoEngine.GL::Vertex3(System.Single,System.Single,System.Single)",
          "TarvoEngine.GL::TexCoord2(System.Single,System.Single)",
          "TarvoEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)",
          "TarvoEngine.GL::BeginInternal(System.Int32)", "TarvoEngine.GL::End()", "TarvoEngine.GL::PushMatrix()",
          "TarvoEngine.GL::PopMatrix()", "TarvoEngine.GL::LoadIdentity()", "TarvoEngine.GL::LoadOrtho()",
          "TarvoEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(TarvoEngine.Matrix4x4&)",
          "TarvoEngine.GL::SetRevertBackfacing(System.Boolean)",
          "TarvoEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,TarvoEngine.Color&,System."
          "Single)",
          "TarvoEngine.GL::ClearWithSkybox(System.Boolean,TarvoEngine.Camera)"}},
        {"Light",
         {"TarvoEngine.Light::INTERNAL_get_color(TarvoEngine.Color&)",
          "TarvoEngine.Light::INTERNAL_set_color(TarvoEngine.Color&)", "TarvoEngine.Light::get_intensity()",
          "TarvoEngine.Light::set_intensity(System.Single)", "TarvoEngine.Light::set_cullingMask(System.Int32)"}},
        {"Graphics",
         {"TarvoEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2(TarvoEngine.Mesh,System.Int32,"
          "TarvoEngine.Matrix4x4&)",
          "TarvoEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()",
          "TarvoEngine.Graphics::Blit(TarvoEngine.Texture,TarvoEngine.RenderTexture)",
          "TarvoEngine.Graphics::Internal_BlitMaterial(TarvoEngine.Texture,TarvoEngine.RenderTexture,TarvoEngine."
          "Material,System.Int32,System.Boolean)",
          "TarvoEngine.Graphics::Internal_BlitMultiTap(TarvoEngine.Texture,TarvoEngine.RenderTexture,TarvoEngine."
          "Material,TarvoEngine.Vector2[])"}},
    };
    // The reference stays valid because the map is a function-local static, built once on the
    // first call and kept until the program ends. It also makes iterators from separate calls
    // comparable: find() and end() below each call this function and must be looking at the same
    // map.
    return texts;
}

// Pairs one generated table with the name used to find its texts. It has to stay a plain aggregate
// with the name first, because the macro below fills it by position.
struct GeneratedTable
{
    // Must equal a key of ExpectedTexts, since it is the only link between a table and its list.
    // If a class is renamed on one side only, the first test reports it.
    const char* name;
    // Calling this returns the first entry and writes the number of entries through its argument.
    // The first test calls it to read the rows; the second passes the function itself on for
    // registration.
    qv::InternalCallTableFn table;
};
// Applied by the generated list macro to one table after another. The list supplies the table
// function first and the name second, so the expansion swaps them to match the field order. It
// also takes the function's address and ends with the comma that separates array elements.
#define TEXT_TEST_TABLE_(Table, Name) {Name, &Table},
// The array takes its size and contents from the generated list, so a newly generated class is
// tested without an edit here. It does need a row in ExpectedTexts, and until it has one the first
// test stops at that class.
const GeneratedTable kGeneratedTables[] = {QV_GENERATED_INTERNAL_CALL_TABLES(TEXT_TEST_TABLE_)};
#undef TEXT_TEST_TABLE_

// Checks that tables and lists agree in both directions, for classes and for the texts inside each
// class. One direction is not enough: with a list of {A, B} and a table of {A, C}, the counts are
// equal, the entry loop reports C as unlisted, and the loop over the list reports B as not
// registered.
TEST(InternalCallTexts, EveryClassRegistersExactlyItsListedTexts)
{
    // Collects the name of each table visited, for the closing loop that looks for listed classes
    // without a table.
    std::set<std::string> classes;
    for (const GeneratedTable& generated : kGeneratedTables)
    {
        // The messages below name only a text, so the trace adds the class being compared to a
        // failure.
        SCOPED_TRACE(generated.name);
        // Recorded before the lookup, so a class counts as having a table whatever the comparison
        // of its texts finds.
        classes.insert(generated.name);
        const auto expected = ExpectedTexts().find(generated.name);
        // A fatal check, where the ones below are not, because the iterator is dereferenced
        // further down and doing that with end() is undefined. Its failure leaves the whole test,
        // so later classes are not compared until the missing row is added; a mismatch in single
        // texts lets the loop go on and reports them all in one run.
        ASSERT_NE(expected, ExpectedTexts().end()) << "a class without its table of texts";
        // Starts at zero so that the loop has a defined bound even before the table function
        // writes the real count.
        size_t count = 0;
        const qv::InternalCallEntry* entries = generated.table(&count);
        // Holds the texts as std::string, so entries are compared by content and not by the
        // address of their literals.
        std::set<std::string> registered;
        // Goes from the table to the list: an entry must be new within its own table and must be
        // listed. The two checks are separate because a text can fail either one alone.
        for (size_t i = 0; i < count; ++i)
        {
            // insert() returns false in second when the text is already in the set. The duplicate
            // has to be caught at this point, because a set keeps one copy: a table of {A, A, B}
            // against a list of {A, B} would pass the other two comparisons.
            EXPECT_TRUE(registered.insert(entries[i].name).second) << "twice: " << entries[i].name;
            // count() on a set is 0 or 1 and so serves as a membership test. A text with a changed
            // parameter type fails here under its new form and again in the loop below under the
            // listed form, so one altered signature usually shows up as a pair of failures.
            EXPECT_TRUE(expected->second.count(entries[i].name)) << "not a listed text: " << entries[i].name;
        }
        // Goes from the list to the table and finds bindings that were dropped. It has to wait
        // until the entry loop is finished, because only then is the set of registered texts
        // complete.
        for (const std::string& text : expected->second)
            EXPECT_TRUE(registered.count(text)) << "not registered: " << text;
        // Declared inside the class loop, so an explanation from one table cannot carry over into
        // the message for the next.
        std::string problems;
        // Applies the binding layer's own validation on top of the comparison with the list. The
        // message is safe to stream because the condition is evaluated first and GoogleTest builds
        // the message only if it is false, by which time the explanation has been written.
        EXPECT_TRUE(qv::ValidateInternalCallTable(entries, count, &problems)) << problems;
    }
    // Closes the remaining gap: the loop above starts from the generated tables, so a class that
    // is listed but has no table would never be visited there. This must run after that loop, once
    // the set of names is full.
    for (const auto& [name, texts] : ExpectedTexts())
        EXPECT_TRUE(classes.count(name)) << name << " has no generated table";
}

// Shows that the listed texts lead to functions when looked up by text, which the comparison of
// tables does not exercise. It registers the tables itself and takes nothing from the first test,
// so it gives the same answer when run alone or in another order.
TEST(InternalCallTexts, EveryListedTextResolvesOnceItsTableIsRegistered)
{
    // All tables are registered before the first lookup, so a lookup does not depend on the
    // position of its class in the generated list.
    for (const GeneratedTable& generated : kGeneratedTables)
        qv::RegisterInternalCalls(generated.table);
    // Walks the expected lists and not the tables, so the keys looked up are those written out
    // above, independent of what the tables contain. A listed text that no table registers
    // therefore fails here as well. The check asks for a non-null result only; it does not tell
    // which function a text leads to. Failures are non-fatal and print the text, so one run names
    // every text that does not resolve.
    for (const auto& [name, texts] : ExpectedTexts())
        for (const std::string& text : texts)
            EXPECT_NE(qv::ResolveInternalCall(text.c_str()), nullptr) << text;
}
} // namespace
