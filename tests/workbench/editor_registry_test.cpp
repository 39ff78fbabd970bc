// The editor registry: a registered editor is made by its own factory, any
// other class by the placeholder factory under its own class name, and only
// the nodes that stand for an object open anything.
#include "workbench/shell/model/editor_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct FakeWindow {
  std::string className;
  bool placeholder;
};

TEST(EditorRegistry, UnbuiltEditorsOpenAsPlaceholdersOfTheirClass) {
  shell::EditorRegistry<FakeWindow> registry([](std::string_view name) {
    return std::make_unique<FakeWindow>(FakeWindow{std::string(name), true});
  });
  registry.Register("TFilters", [](std::string_view name) {
    return std::make_unique<FakeWindow>(FakeWindow{std::string(name), false});
  });
  const std::unique_ptr<FakeWindow> editor = registry.Create("TFilters");
  EXPECT_EQ(editor->className, "TFilters");
  EXPECT_FALSE(editor->placeholder);
  const std::unique_ptr<FakeWindow> placeholder = registry.Create("TRuleForm");
  EXPECT_EQ(placeholder->className, "TRuleForm");
  EXPECT_TRUE(placeholder->placeholder);
}

TEST(EditorRegistry, OnlyAnEditorWithASaverSaves) {
  shell::EditorRegistry<FakeWindow> registry([](std::string_view name) {
    return std::make_unique<FakeWindow>(FakeWindow{std::string(name), true});
  });
  std::string savedTo;
  registry.RegisterSaver("TFilters", [&savedTo](FakeWindow&, const std::string& path) {
    savedTo = path;
    return true;
  });
  FakeWindow filters{"TFilters", false};
  FakeWindow placeholder{"TRuleForm", true};
  EXPECT_TRUE(registry.Save("TFilters", filters, "/h/xw/A.fil"));
  EXPECT_EQ(savedTo, "/h/xw/A.fil");
  EXPECT_FALSE(registry.Save("TRuleForm", placeholder, "/h/rules/B.rul"));
}

TEST(EditorRegistry, RootsAndDeeperNodesOutsideTheScenarioTreeOpenNothing) {
  const struct {
    char code;
    const char* level;
  } nothing[] = {{'S', "0"}, {'M', "0"}, {'M', "2"}, {'F', "2"}, {'C', ""}};
  for (const auto& node : nothing) {
    EXPECT_TRUE(shell::EditorClassesFor(node.code, node.level).empty())
        << node.code << " " << node.level;
  }
}

}  // namespace
