// Which editor windows open for which object, and the registry that makes
// them. An object of a tree opens in the editor of its type code and node
// level (a scenario also brings its partner form, a crosswalk its message
// companion); the registry creates each window by class name.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// The editor classes to create, in creation order, for a type code and
// node level; empty when the node opens nothing.
std::vector<std::string_view> EditorClassesFor(char code, std::string_view level);

// The editor among them that the toolbar's buttons serve: the scenario
// editor for a scenario, else the last one opened; empty when none opens.
std::string_view MainEditorFor(char code, std::string_view level);

// Window is the view's window type; the model never sees a widget.
template <class Window>
class EditorRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Window>(std::string_view className)>;

  void Register(std::string className, Factory factory) {
    factories_[std::move(className)] = std::move(factory);
  }
  bool IsRegistered(std::string_view className) const {
    return factories_.find(std::string(className)) != factories_.end();
  }
  // Null for a class nobody registered.
  std::unique_ptr<Window> Create(std::string_view className) const {
    const auto it = factories_.find(std::string(className));
    return it == factories_.end() ? nullptr : it->second(className);
  }

  // The save of an editor class to the file it shows (a crosswalk editor's
  // savefilter, a table editor's SaveTrans); true when it wrote the file.
  using Saver = std::function<bool(Window& window, const std::string& path)>;
  void RegisterSaver(std::string className, Saver saver) {
    savers_[std::move(className)] = std::move(saver);
  }
  // False, saving nothing, for a class without a saver.
  bool Save(std::string_view className, Window& window, const std::string& path) const {
    const auto it = savers_.find(std::string(className));
    return it != savers_.end() && it->second(window, path);
  }

  // Tells an editor of the class that the file it shows now has another
  // name (the tree renamed it): what it holds, saved or not, stays and its
  // next save goes to the new name.
  using Relocator = std::function<void(Window& window, const std::string& path)>;
  void RegisterRelocator(std::string className, Relocator relocate) {
    relocators_[std::move(className)] = std::move(relocate);
  }
  // False, changing nothing, for a class without one.
  bool Relocate(std::string_view className, Window& window, const std::string& path) const {
    const auto it = relocators_.find(std::string(className));
    if (it == relocators_.end()) return false;
    it->second(window, path);
    return true;
  }

  // A command of an editor class that the toolbar runs in the open editor
  // ("CheckSyntax" of the message editor).
  using Command = std::function<void(Window& window)>;
  void RegisterCommand(std::string className, std::string command, Command run) {
    commands_[{std::move(className), std::move(command)}] = std::move(run);
  }
  // Commands that are members of the editor's own window class: each name
  // runs that member of the open window.
  template <class Form>
  void RegisterMemberCommands(
      const std::string& className,
      std::initializer_list<std::pair<const char*, void (Form::*)()>> members) {
    for (const auto& [name, member] : members) {
      RegisterCommand(className, name, [member = member](Window& window) {
        (static_cast<Form&>(window).*member)();
      });
    }
  }
  // False, doing nothing, for a command nobody registered.
  bool Run(std::string_view className, std::string_view command, Window& window) const {
    const auto it = commands_.find({std::string(className), std::string(command)});
    if (it == commands_.end()) return false;
    it->second(window);
    return true;
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, Saver> savers_;
  std::map<std::string, Relocator> relocators_;
  std::map<std::pair<std::string, std::string>, Command> commands_;
};

}  // namespace shell
