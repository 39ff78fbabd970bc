#include "platform/base/ui_hook.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace base {

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

UiHook& Hook() {
  static UiHook hook;
  return hook;
}

}  // namespace

void SetUiHook(UiHook hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  Hook() = std::move(hook);
}

bool HasUiHook() {
  std::lock_guard<std::mutex> lock(HookMutex());
  return static_cast<bool>(Hook());
}

BoxAnswer AskUser(const BoxRequest& request) {
  UiHook hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    hook = Hook();
  }
  // The hook runs unlocked: a host may show a modal box for a long time.
  if (hook) return hook(request);
  bool offersNo = std::find(request.buttons.begin(), request.buttons.end(), BoxAnswer::No) !=
                  request.buttons.end();
  return offersNo ? BoxAnswer::No : BoxAnswer::Closed;
}

}  // namespace base
