// COM on the main thread and the System Sounds session's mute (Core Audio). Every interface is
// held by a ComHolder, so the walk releases them in the reverse order of acquisition on every
// path out.
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <objbase.h>

namespace os {
namespace {

constexpr GUID kClsidMMDeviceEnumerator{
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr GUID kIidIMMDeviceEnumerator{
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr GUID kIidIAudioSessionManager2{
    0x77AA99A0, 0x1BD6, 0x484F, {0x8B, 0xC7, 0x2C, 0x65, 0x4C, 0x9A, 0x9B, 0x6F}};
constexpr GUID kIidIAudioSessionControl2{
    0xBFB7FF88, 0x7239, 0x4FC9, {0x8F, 0xA2, 0x07, 0xC9, 0x50, 0xBE, 0x9C, 0x6D}};
constexpr GUID kIidISimpleAudioVolume{
    0x87CE5498, 0x68D6, 0x44E5, {0x92, 0x15, 0x6D, 0xA4, 0x7E, 0xF8, 0x83, 0xD8}};

// Owns one reference to a COM interface.
template <typename T>
class ComHolder {
 public:
  ComHolder() = default;
  ComHolder(const ComHolder&) = delete;
  ComHolder& operator=(const ComHolder&) = delete;
  ComHolder(ComHolder&& other) noexcept : pointer_(other.pointer_) { other.pointer_ = nullptr; }
  ComHolder& operator=(ComHolder&&) = delete;
  ~ComHolder() {
    if (pointer_) pointer_->Release();
  }

  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  T** put() { return &pointer_; }
  void** put_void() { return reinterpret_cast<void**>(&pointer_); }

 private:
  T* pointer_ = nullptr;
};

// A call that succeeded and handed back an interface.
template <typename T>
bool got(HRESULT result, const ComHolder<T>& holder) {
  return SUCCEEDED(result) && static_cast<bool>(holder);
}

// The session control and its IAudioSessionControl2, released in that reverse order.
struct SessionControls {
  ComHolder<IAudioSessionControl> control;
  ComHolder<IAudioSessionControl2> control2;
};

// The System Sounds session among the enumerator's sessions; empty holders when none is.
SessionControls find_system_sounds_session(IAudioSessionEnumerator& sessions, int count) {
  for (int index = 0; index < count; ++index) {
    SessionControls found;
    if (!got(sessions.GetSession(index, found.control.put()), found.control)) continue;
    if (!got(found.control->QueryInterface(kIidIAudioSessionControl2, found.control2.put_void()),
             found.control2)) {
      continue;
    }
    if (found.control2->IsSystemSoundsSession() == S_OK) return found;
  }
  return {};
}

std::optional<bool> set_session_mute(IAudioSessionControl2& session, bool mute) {
  ComHolder<ISimpleAudioVolume> volume;
  if (!got(session.QueryInterface(kIidISimpleAudioVolume, volume.put_void()), volume)) {
    return std::nullopt;
  }
  BOOL was_muted = FALSE;
  if (FAILED(volume->GetMute(&was_muted))) return std::nullopt;
  if (FAILED(volume->SetMute(mute ? TRUE : FALSE, nullptr))) return std::nullopt;
  return was_muted != FALSE;
}

}  // namespace

void com_initialize() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void com_uninitialize() {
  CoUninitialize();
}

std::optional<bool> set_system_sounds_mute(bool mute) {
  ComHolder<IMMDeviceEnumerator> enumerator;
  if (!got(CoCreateInstance(kClsidMMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                            kIidIMMDeviceEnumerator, enumerator.put_void()),
           enumerator)) {
    return std::nullopt;
  }
  ComHolder<IMMDevice> device;
  if (!got(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.put()), device)) {
    return std::nullopt;
  }
  ComHolder<IAudioSessionManager2> manager;
  if (!got(device->Activate(kIidIAudioSessionManager2, CLSCTX_INPROC_SERVER, nullptr,
                            manager.put_void()),
           manager)) {
    return std::nullopt;
  }
  ComHolder<IAudioSessionEnumerator> sessions;
  if (!got(manager->GetSessionEnumerator(sessions.put()), sessions)) return std::nullopt;
  int count = 0;
  if (FAILED(sessions->GetCount(&count))) return std::nullopt;
  SessionControls system_sounds = find_system_sounds_session(*sessions, count);
  if (!system_sounds.control2) return std::nullopt;
  return set_session_mute(*system_sounds.control2, mute);
}

}  // namespace os
