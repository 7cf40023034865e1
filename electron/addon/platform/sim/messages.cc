// System message texts (FormatMessageW) and the local memory they come in.
#include <cstdlib>
#include <cstring>

#include "platform/sim/com_desktop.h"

using winsim::Call;
using winsim::ComDesktop;

namespace winsim {

void* AllocLocal(ComDesktop& com, size_t bytes) {
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory) com.localMemory[memory] = bytes;
  return memory;
}

}  // namespace winsim

DWORD WINAPI FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId,
                            LPWSTR buffer, DWORD size, void* arguments) {
  Call call("FormatMessageW", {{"flags", flags},
                               {"messageId", messageId},
                               {"languageId", languageId},
                               {"size", size}});
  (void)arguments;
  constexpr DWORD kModelled =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (call.Fail()) return 0;
  if (flags != kModelled || source != nullptr || buffer == nullptr) {
    winsim::SetThreadError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LPWSTR* out = reinterpret_cast<LPWSTR*>(buffer);
  *out = nullptr;
  ComDesktop& com = ComDesktop::Get();
  auto found = com.messages.find(messageId);
  if (found == com.messages.end()) {
    winsim::SetThreadError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::u16string& text = found->second;
  auto* copy = static_cast<LPWSTR>(winsim::AllocLocal(com, (text.size() + 1) * sizeof(WCHAR)));
  if (!copy) {
    winsim::SetThreadError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  *out = copy;
  call.Result("length", static_cast<uint32_t>(text.size()));
  return static_cast<DWORD>(text.size());
}

HLOCAL WINAPI LocalAlloc(UINT flags, size_t bytes) {
  Call call("LocalAlloc", {{"flags", flags}, {"bytes", static_cast<uint64_t>(bytes)}});
  if (call.Fail()) return nullptr;
  void* memory = winsim::AllocLocal(ComDesktop::Get(), bytes);
  if (!memory) winsim::SetThreadError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

HLOCAL WINAPI LocalFree(HLOCAL memory) {
  Call call("LocalFree", {{"null", memory == nullptr}});
  if (!memory) return nullptr;
  ComDesktop& com = ComDesktop::Get();
  auto found = com.localMemory.find(memory);
  if (found == com.localMemory.end()) {
    ++com.badFrees;
    winsim::SetThreadError(ERROR_INVALID_HANDLE);
    call.Result("bad", true);
    return memory;
  }
  com.localMemory.erase(found);
  std::free(memory);
  return nullptr;
}
