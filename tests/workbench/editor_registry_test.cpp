// The editor registry: a registered editor is made by its own factory, a
// class nobody registered makes no window, and only the nodes that stand
// for an object open anything.
#include "workbench/shell/model/editor_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct FakeWindow {
  std::string className;
};

TEST(EditorRegistry, OnlyRegisteredEditorsOpen) {
  shell::EditorRegistry<FakeWindow> registry;
  registry.Register("TFilters", [](std::string_view name) {
    return std::make_unique<FakeWindow>(FakeWindow{std::string(name)});
  });
  const std::unique_ptr<FakeWindow> editor = registry.Create("TFilters");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->className, "TFilters");
  EXPECT_EQ(registry.Create("TNoSuchForm"), nullptr);
}

TEST(EditorRegistry, OnlyAnEditorWithASaverSaves) {
  shell::EditorRegistry<FakeWindow> registry;
  std::string savedTo;
  registry.RegisterSaver("TFilters", [&savedTo](FakeWindow&, const std::string& path) {
    savedTo = path;
    return true;
  });
  FakeWindow filters{"TFilters"};
  FakeWindow rules{"TRuleForm"};
  EXPECT_TRUE(registry.Save("TFilters", filters, "/h/xw/A.fil"));
  EXPECT_EQ(savedTo, "/h/xw/A.fil");
  EXPECT_FALSE(registry.Save("TRuleForm", rules, "/h/rules/B.rul"));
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
