/*
 * Compile-time constants for calls to the server: one namespace holds endpoint paths, the other
 * the time a whole exchange may take. A caller copies an entry from each into its ServerCall, as
 * the chat call does with kMessages and the model call with kModel. The two namespaces reuse names
 * such as kStatus, so a use has to be qualified with paths:: or timeouts::.
 */
#pragma once
// Paths of the maker's server (relative to the base) and each call's
// whole-request deadline.

#include <chrono>
#include <string_view>

namespace mentovo {

namespace paths {
inline constexpr std::string_view kMessages = "/anthropic/v1/messages";
inline constexpr std::string_view kTranscriptions = "/openai/v1/audio/transcriptions";
inline constexpr std::string_view kStatus = "/status";
inline constexpr std::string_view kEvent = "/event";
inline constexpr std::string_view kMemory = "/memory";
inline constexpr std::string_view kModel = "/model";
inline constexpr std::string_view kResearch = "/research";
inline constexpr std::string_view kSkillLearn = "/skill/learn";
inline constexpr std::string_view kSkillsList = "/skills.json";
inline constexpr std::string_view kVoice = "/voice";
inline constexpr std::string_view kPhonePair = "/phone/pair";
inline constexpr std::string_view kPhoneRtc = "/phone/rtc";
// Ends in a slash because the kind is appended directly: "/create/" plus "video" gives
// "/create/video".
inline constexpr std::string_view kCreatePrefix = "/create/";  // + "image" or "video"
inline constexpr std::string_view kLesson = "/deepseek/chat/completions";
inline constexpr std::string_view kBlender = "/blender";
}  // namespace paths

namespace timeouts {
using std::chrono::seconds;
// Typed as seconds, so a value converts to a finer unit without a cast: 300 s becomes 300000 ms.
inline constexpr seconds kDefault{60};
inline constexpr seconds kMessages{300};
inline constexpr seconds kStatus{8};
inline constexpr seconds kEvent{8};
inline constexpr seconds kMemory{25};
inline constexpr seconds kModel{600};
inline constexpr seconds kResearch{90};
inline constexpr seconds kSkillLearn{180};
inline constexpr seconds kSkillsList{10};
inline constexpr seconds kVoice{60};
inline constexpr seconds kPhonePair{60};
inline constexpr seconds kPhoneRtc{20};
// The two create deadlines share one path prefix, so the caller has to pick by kind.
inline constexpr seconds kCreateVideo{240};
inline constexpr seconds kCreateOther{90};
inline constexpr seconds kLesson{240};
inline constexpr seconds kBlender{240};
}  // namespace timeouts

}  // namespace mentovo
