// Boxes that the engine or runner would show in the middle of a run go
// through a hook the host may install. Without a hook nothing blocks: the box
// counts as answered No (or closed) and the caller logs a line.
//
// The hook lives in a shared library of its own, so that the host and every
// library it loads ask the one hook of the process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace base {

enum class BoxAnswer { Yes, No, Abort, Ok, Cancel, Closed };

struct BoxRequest {
  std::string kind;     // "step", "keep variables", "io error", ...
  std::string caption;
  std::string text;
  std::vector<BoxAnswer> buttons;
};

using UiHook = std::function<BoxAnswer(const BoxRequest&)>;

#define KALMORA_UI_HOOK_API __attribute__((visibility("default")))

KALMORA_UI_HOOK_API void SetUiHook(UiHook hook);  // an empty hook removes it
KALMORA_UI_HOOK_API bool HasUiHook();
// Asks the hook; with none installed returns No when the box offers No,
// else Closed.
KALMORA_UI_HOOK_API BoxAnswer AskUser(const BoxRequest& request);

}  // namespace base
