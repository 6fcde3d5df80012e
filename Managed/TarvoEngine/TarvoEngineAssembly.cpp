#include "Managed/TarvoEngine/TarvoEngineAssembly.h"

#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/AnimationCurve.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/AssetBundles.h"
#include "Managed/TarvoEngine/AttributeHelperEngine.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/EngineString.h"
#include "Managed/TarvoEngine/Event.h"
#include "Managed/TarvoEngine/Events.h"
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUIContent.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Input.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/QualitySettings.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Managed/TarvoEngine/SerializationTypes.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Managed/TarvoEngine/StackTraceUtility.h"
#include "Managed/TarvoEngine/TarvoException.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/TarvoEngine/UI.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

qv::Assembly* RegisterTarvoEngineAssembly()
{
    qv::Assembly* assembly = qv::GetOrCreateAssembly("TarvoEngine.dll");
    if (assembly == nullptr)
        return nullptr;
    qv::TypeInfo* types[] = {
        &TarvoEngine::Object::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SendMessageOptions>::s_Type,
        &TarvoEngine::Component::s_Type,
        &TarvoEngine::Behaviour::s_Type,
        &TarvoEngine::GameBehaviour::s_Type,
        &TarvoEngine::ScriptableObject::s_Type,
        &TarvoEngine::GameObject::s_Type,
        &qv::TypeOfTraits<TarvoEngine::HideFlags>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::PrimitiveType>::s_Type,
        &TarvoEngine::Transform::s_Type,
        &TarvoEngine::TransformEnumerator::s_Type,
        &qv::TypeOfTraits<TarvoEngine::Space>::s_Type,
        &TarvoEngine::Mathf::s_Type,
        &TarvoEngine::MathfFloatLimits::s_Type,
        &TarvoEngine::Random::s_Type,
        &TarvoEngine::TarvoException::s_Type,
        &TarvoEngine::EngineString::s_Type,
        &TarvoEngine::StackTraceUtility::s_Type,
        &TarvoEngine::UnhandledExceptionHandler::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SocialPlatforms::UserState>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SocialPlatforms::UserScope>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SocialPlatforms::TimeScope>::s_Type,
        &TarvoEngine::SocialPlatforms::Range::s_Type,
        &TarvoEngine::SocialPlatforms::UserProfile::s_Type,
        &TarvoEngine::SocialPlatforms::LocalUser::s_Type,
        &TarvoEngine::SocialPlatforms::Achievement::s_Type,
        &TarvoEngine::SocialPlatforms::AchievementDescription::s_Type,
        &TarvoEngine::SocialPlatforms::Score::s_Type,
        &TarvoEngine::SocialPlatforms::Leaderboard::s_Type,
        &TarvoEngine::SocialPlatforms::Social::s_Type,
        &TarvoEngine::SocialPlatforms::ActivePlatform::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GcAchievementData::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GcScoreData::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GcUserProfileData::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GameCenterPlatform::s_Type,
        &TarvoEngine::SocialPlatforms::GameCenter::GcLeaderboard::s_Type,
        &qv::TypeOfTraits<TarvoEngine::LogType>::s_Type,
        &TarvoEngine::ILogHandler::s_Type,
        &TarvoEngine::ILogger::s_Type,
        &TarvoEngine::DebugLogHandler::s_Type,
        &TarvoEngine::Logger::s_Type,
        &TarvoEngine::Debug::s_Type,
        &qv::TypeOfTraits<TarvoEngine::PlayMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::WrapMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::AnimationBlendMode>::s_Type,
        &TarvoEngine::AnimatorStateInfo::s_Type,
        &TarvoEngine::AnimatorClipInfo::s_Type,
        &TarvoEngine::AnimationClip::s_Type,
        &TarvoEngine::AnimationState::s_Type,
        &TarvoEngine::Animation::s_Type,
        &TarvoEngine::AnimationEnumerator::s_Type,
        &TarvoEngine::AnimationEvent::s_Type,
        &TarvoEngine::AttributeHelperEngine::s_Type,
        &TarvoEngine::SerializeField::s_Type,
        &TarvoEngine::SerializePrivateVariables::s_Type,
        &TarvoEngine::ComponentMenuAttribute::s_Type,
        &TarvoEngine::PropertyAttribute::s_Type,
        &TarvoEngine::TooltipAttribute::s_Type,
        &TarvoEngine::DefaultValueAttribute::s_Type,
        &TarvoEngine::Serialization::FormerlySerializedAsAttribute::s_Type,
        &TarvoEngine::TrackedReference::s_Type,
        &TarvoEngine::CustomYieldInstruction::s_Type,
        &TarvoEngine::ContractTextAttribute::s_Type,
        &TarvoEngine::NativeClassNameAttribute::s_Type,
        &TarvoEngine::NativeNameAttribute::s_Type,
        &TarvoEngine::TypeRuleAttribute::s_Type,
        &TarvoEngine::HelpTextAttribute::s_Type,
        &TarvoEngine::CallbackOrderAttribute::s_Type,
        &TarvoEngine::TextAreaAttribute::s_Type,
        &TarvoEngine::RectTransformDriveTracker::s_Type,
        &TarvoEngine::AccelerationEvent::s_Type,
        &TarvoEngine::NavMeshHit::s_Type,
        &TarvoEngine::HumanBone::s_Type,
#define TARVO_MARKER_ATTRIBUTE_TYPE(Name) &TarvoEngine::Name::s_Type,
        TARVO_MARKER_ATTRIBUTES(TARVO_MARKER_ATTRIBUTE_TYPE)
#undef TARVO_MARKER_ATTRIBUTE_TYPE
#define TARVO_MARKER_ATTRIBUTE_TYPE(Name) &TarvoEngine::Collections::Name::s_Type,
                TARVO_COLLECTIONS_MARKER_ATTRIBUTES(TARVO_MARKER_ATTRIBUTE_TYPE)
#undef TARVO_MARKER_ATTRIBUTE_TYPE
            & TarvoEngine::YieldInstruction::s_Type,
        &TarvoEngine::WaitForSeconds::s_Type,
        &TarvoEngine::WaitForFixedUpdate::s_Type,
        &TarvoEngine::WaitForEndOfFrame::s_Type,
        &TarvoEngine::Coroutine::s_Type,
        &TarvoEngine::AsyncOperation::s_Type,
        &TarvoEngine::WWW::s_Type,
        &TarvoEngine::WWWForm::s_Type,
        &TarvoEngine::WWWTextCodec::s_Type,
        &TarvoEngine::AssetBundleCreateRequest::s_Type,
        &TarvoEngine::AssetBundleRequest::s_Type,
        &TarvoEngine::SetupCoroutine::s_Type,
        &TarvoEngine::Resources::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SceneManagement::LoadSceneMode>::s_Type,
        &TarvoEngine::SceneManagement::Scene::s_Type,
        &TarvoEngine::SceneManagement::SceneManager::s_Type,
        &TarvoEngine::Vector2::s_Type,
        &TarvoEngine::Vector3::s_Type,
        &TarvoEngine::Vector4::s_Type,
        &TarvoEngine::Quaternion::s_Type,
        &TarvoEngine::Color::s_Type,
        &TarvoEngine::Color32::s_Type,
        &TarvoEngine::Rect::s_Type,
        &TarvoEngine::Bounds::s_Type,
        &TarvoEngine::Matrix4x4::s_Type,
        &TarvoEngine::LayerMask::s_Type,
        &TarvoEngine::PropertyName::s_Type,
        &TarvoEngine::ISerializationCallbackReceiver::s_Type,
        &TarvoEngine::AnimationCurve::s_Type,
        &TarvoEngine::Keyframe::s_Type,
        &TarvoEngine::Gradient::s_Type,
        &TarvoEngine::RectOffset::s_Type,
        // The immediate-mode GUI.
        &TarvoEngine::GUIContent::s_Type,
        &TarvoEngine::GUIStyleState::s_Type,
        &TarvoEngine::GUIStyle::s_Type,
        &TarvoEngine::GUISettings::s_Type,
        &TarvoEngine::GUISkin::s_Type,
        &TarvoEngine::GUISkin::SkinChangedDelegate::s_Type,
        &TarvoEngine::GUI::s_Type,
        &TarvoEngine::GUIUtility::s_Type,
        &TarvoEngine::GUIClip::s_Type,
        &TarvoEngine::GUIStateObjects::s_Type,
        &TarvoEngine::GUITargetAttribute::s_Type,
        &TarvoEngine::ExitGUIException::s_Type,
        &qv::TypeOfTraits<TarvoEngine::EventType>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::EventModifiers>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::FocusType>::s_Type,
        &TarvoEngine::Internal_DrawArguments::s_Type,
        &TarvoEngine::Internal_DrawWithTextSelectionArguments::s_Type,
        &qv::TypeOfTraits<TarvoEngine::ImagePosition>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TextClipping>::s_Type,
        &TarvoEngine::Ray::s_Type,
        &qv::TypeOfTraits<TarvoEngine::QueryTriggerInteraction>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::ForceMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::CollisionFlags>::s_Type,
        &TarvoEngine::RaycastHit::s_Type,
        &TarvoEngine::ContactPoint::s_Type,
        &TarvoEngine::Plane::s_Type,
        &TarvoEngine::Physics::s_Type,
        &TarvoEngine::Rigidbody::s_Type,
        &TarvoEngine::Collider::s_Type,
        &TarvoEngine::BoxCollider::s_Type,
        &TarvoEngine::SphereCollider::s_Type,
        &TarvoEngine::CapsuleCollider::s_Type,
        &TarvoEngine::CharacterController::s_Type,
        &TarvoEngine::Collision::s_Type,
        &TarvoEngine::ControllerColliderHit::s_Type,
        // Shaders, materials, meshes, renderers, cameras, immediate drawing.
        &TarvoEngine::Shader::s_Type,
        &TarvoEngine::Material::s_Type,
        &qv::TypeOfTraits<TarvoEngine::MeshInternalShaderChannel>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::MeshInternalVertexChannelType>::s_Type,
        &TarvoEngine::Mesh::s_Type,
        &TarvoEngine::MeshFilter::s_Type,
        &qv::TypeOfTraits<TarvoEngine::Rendering::ShadowCastingMode>::s_Type,
        &TarvoEngine::Renderer::s_Type,
        &TarvoEngine::LineRenderer::s_Type,
        &qv::TypeOfTraits<TarvoEngine::CameraClearFlags>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::DepthTextureMode>::s_Type,
        &TarvoEngine::Camera::s_Type,
        &TarvoEngine::Camera::CameraCallback::s_Type,
        &TarvoEngine::Light::s_Type,
        // Fonts.
        &qv::TypeOfTraits<TarvoEngine::FontStyle>::s_Type,
        &TarvoEngine::CharacterInfo::s_Type,
        &TarvoEngine::Font::s_Type,
        &TarvoEngine::Font::FontTextureRebuildCallback::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TextAnchor>::s_Type,
        &TarvoEngine::UIVertex::s_Type,
        &TarvoEngine::UICharInfo::s_Type,
        &TarvoEngine::UILineInfo::s_Type,
        &TarvoEngine::TextGenerationSettings::s_Type,
        &TarvoEngine::TextGenerator::s_Type,
        &TarvoEngine::GL::s_Type,
        &TarvoEngine::Graphics::s_Type,
        &qv::TypeOfTraits<TarvoEngine::ShadowProjection>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::AnisotropicFiltering>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::BlendWeights>::s_Type,
        &TarvoEngine::QualitySettings::s_Type,
        // UI canvases.
        &TarvoEngine::Canvas::s_Type,
        &TarvoEngine::CanvasGroup::s_Type,
        &TarvoEngine::CanvasRenderer::s_Type,
        // Audio.
        &qv::TypeOfTraits<TarvoEngine::AudioClipLoadState>::s_Type,
        &TarvoEngine::AudioClip::s_Type,
        &TarvoEngine::AudioListener::s_Type,
        &TarvoEngine::AudioSettings::s_Type,
        &TarvoEngine::AudioSource::s_Type,
        &TarvoEngine::Audio::AudioMixerGroup::s_Type,
        // Time, preferences, screen, cursor, displays, device facts; behaviours and waits.
        &TarvoEngine::Time::s_Type,
        &TarvoEngine::PlayerPrefs::s_Type,
        &TarvoEngine::PlayerPrefsException::s_Type,
        &TarvoEngine::Screen::s_Type,
        &TarvoEngine::Resolution::s_Type,
        &TarvoEngine::Cursor::s_Type,
        &qv::TypeOfTraits<TarvoEngine::CursorLockMode>::s_Type,
        &TarvoEngine::Display::s_Type,
        &TarvoEngine::Display::DisplaysUpdatedDelegate::s_Type,
        &TarvoEngine::Event::s_Type,
        &TarvoEngine::SystemClock::s_Type,
        &TarvoEngine::SystemInfo::s_Type,
        &qv::TypeOfTraits<TarvoEngine::OperatingSystemFamily>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::DeviceType>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::RenderTextureFormat>::s_Type,
        &TarvoEngine::StateMachineBehaviour::s_Type,
        &TarvoEngine::WaitForRealtimeSeconds::s_Type,
        &qv::TypeOfTraits<TarvoEngine::FilterMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TextureWrapMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TextureFormat>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::CubemapFace>::s_Type,
        &TarvoEngine::Texture::s_Type,
        &TarvoEngine::Texture2D::s_Type,
        &TarvoEngine::Cubemap::s_Type,
        &TarvoEngine::RenderTexture::s_Type,
        // Input, the application, text assets.
        &TarvoEngine::Input::s_Type,
        &TarvoEngine::Touch::s_Type,
        &TarvoEngine::TouchScreenKeyboard_InternalConstructorHelperArguments::s_Type,
        &TarvoEngine::Gyroscope::s_Type,
        &TarvoEngine::Handheld::s_Type,
        &TarvoEngine::TouchScreenKeyboard::s_Type,
        &qv::TypeOfTraits<TarvoEngine::KeyCode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TouchPhase>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TouchType>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::DeviceOrientation>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::IMECompositionMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::TouchScreenKeyboardType>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::FullScreenMovieControlMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::FullScreenMovieScalingMode>::s_Type,
        &TarvoEngine::Application::s_Type,
        &TarvoEngine::Application::LowMemoryAction::s_Type,
        &TarvoEngine::Application::LogMessageAction::s_Type,
        &qv::TypeOfTraits<TarvoEngine::SystemLanguage>::s_Type,
        &TarvoEngine::TextAsset::s_Type,
        &TarvoEngine::ResourceRequest::s_Type,
        &TarvoEngine::RequiredComponentsAttribute::s_Type,
        &TarvoEngine::DefaultExecutionOrder::s_Type,
        // Serialisable events.
        &TarvoEngine::Events::EventAction::s_Type,
        &TarvoEngine::Events::EventCall::s_Type,
        &TarvoEngine::Events::ActionCall::s_Type,
        &TarvoEngine::Events::ConstantArgumentCall::s_Type,
        &TarvoEngine::Events::EventCallList::s_Type,
        &TarvoEngine::Events::ListenerArguments::s_Type,
        &TarvoEngine::Events::SerializedListener::s_Type,
        &TarvoEngine::Events::SerializedListenerGroup::s_Type,
        &TarvoEngine::Events::TarvoEventBase::s_Type,
        &TarvoEngine::Events::TarvoEvent::s_Type,
        &TarvoEngine::Events::g_EventActionDefs[0],
        &TarvoEngine::Events::g_EventActionDefs[1],
        &TarvoEngine::Events::g_EventActionDefs[2],
        &TarvoEngine::Events::g_EventActionDefs[3],
        &TarvoEngine::Events::g_ActionCallDefs[0],
        &TarvoEngine::Events::g_ActionCallDefs[1],
        &TarvoEngine::Events::g_ActionCallDefs[2],
        &TarvoEngine::Events::g_ActionCallDefs[3],
        &TarvoEngine::Events::g_TarvoEventDefs[0],
        &TarvoEngine::Events::g_TarvoEventDefs[1],
        &TarvoEngine::Events::g_TarvoEventDefs[2],
        &TarvoEngine::Events::g_TarvoEventDefs[3],
        &qv::TypeOfTraits<TarvoEngine::Events::ListenerArgumentMode>::s_Type,
        &qv::TypeOfTraits<TarvoEngine::Events::ListenerCallState>::s_Type,
        // The automatic layout of the immediate-mode GUI.
        &TarvoEngine::GUILayoutOption::s_Type,
        &qv::TypeOfTraits<TarvoEngine::GUILayoutOptionType>::s_Type,
        &TarvoEngine::GUILayoutEntry::s_Type,
        &TarvoEngine::GUILayoutGroup::s_Type,
        &TarvoEngine::GUIScrollGroup::s_Type,
        &TarvoEngine::GUIWordWrapSizer::s_Type,
        &TarvoEngine::GUIGridSizer::s_Type,
        &TarvoEngine::GUILayoutUtility::s_Type,
        &TarvoEngine::GUILayoutUtilityLayoutCache::s_Type,
    };
    for (qv::TypeInfo* t : types)
        qv::RegisterType(assembly, *t);
    return assembly;
}
