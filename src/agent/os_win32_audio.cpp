// COM on the main thread and the System Sounds session's mute (Core Audio), on an endpoint known
// by its id. Every interface is held by a ComHolder, so the walk releases them in the reverse
// order of acquisition on every path out.
#include "agent/os.h"  // first: it names constants that <windows.h> defines as macros

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <memory>

#include "common/wide_string.h"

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

// Everything from the device enumerator to the System Sounds session's volume control, held in
// the order acquired, so they are released in reverse.
struct SystemSounds {
  ComHolder<IMMDeviceEnumerator> enumerator;
  ComHolder<IMMDevice> device;
  ComHolder<IAudioSessionManager2> manager;
  ComHolder<IAudioSessionEnumerator> sessions;
  std::optional<SessionControls> controls;
  ComHolder<ISimpleAudioVolume> volume;
};

bool open_enumerator(SystemSounds& found) {
  return got(CoCreateInstance(kClsidMMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER,
                              kIidIMMDeviceEnumerator, found.enumerator.put_void()),
             found.enumerator);
}

// The endpoint with that id while it is active; an unplugged or removed one counts as gone.
bool open_device(const std::string& endpoint, SystemSounds& found) {
  const std::optional<std::u16string> id = common::utf8_to_utf16(endpoint);
  if (!id || !open_enumerator(found)) return false;
  const std::wstring wide(id->begin(), id->end());
  if (!got(found.enumerator->GetDevice(wide.c_str(), found.device.put()), found.device))
    return false;
  DWORD state = 0;
  return SUCCEEDED(found.device->GetState(&state)) && state == DEVICE_STATE_ACTIVE;
}

bool open_system_sounds(const std::string& endpoint, SystemSounds& found) {
  if (!open_device(endpoint, found)) return false;
  if (!got(found.device->Activate(kIidIAudioSessionManager2, CLSCTX_INPROC_SERVER, nullptr,
                                  found.manager.put_void()),
           found.manager)) {
    return false;
  }
  if (!got(found.manager->GetSessionEnumerator(found.sessions.put()), found.sessions)) return false;
  int count = 0;
  if (FAILED(found.sessions->GetCount(&count))) return false;
  found.controls.emplace(find_system_sounds_session(*found.sessions, count));
  if (!found.controls->control2) return false;
  return got(
      found.controls->control2->QueryInterface(kIidISimpleAudioVolume, found.volume.put_void()),
      found.volume);
}

struct TaskMemoryFree {
  void operator()(wchar_t* memory) const noexcept { CoTaskMemFree(memory); }
};

}  // namespace

void com_initialize() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void com_uninitialize() {
  CoUninitialize();
}

std::optional<std::string> default_audio_endpoint() {
  SystemSounds found;
  if (!open_enumerator(found)) return std::nullopt;
  if (!got(found.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, found.device.put()),
           found.device)) {
    return std::nullopt;
  }
  LPWSTR raw = nullptr;
  const HRESULT result = found.device->GetId(&raw);
  const std::unique_ptr<wchar_t, TaskMemoryFree> id(raw);
  if (FAILED(result) || !id) return std::nullopt;
  const std::wstring wide(id.get());
  return common::utf16_to_utf8(std::u16string(wide.begin(), wide.end()));
}

std::optional<bool> get_system_sounds_mute(const std::string& endpoint) {
  SystemSounds found;
  if (!open_system_sounds(endpoint, found)) return std::nullopt;
  BOOL muted = FALSE;
  if (FAILED(found.volume->GetMute(&muted))) return std::nullopt;
  return muted != FALSE;
}

bool set_system_sounds_mute(const std::string& endpoint, bool mute) {
  SystemSounds found;
  return open_system_sounds(endpoint, found) &&
         SUCCEEDED(found.volume->SetMute(mute ? TRUE : FALSE, nullptr));
}

}  // namespace os
