// The fixture of the action tests: an application with the model tests' scene open, the frame's
// toolkit context, and the check that one action's step undoes back to the document before it.
#pragma once

#include "actions/menu_command.hpp"
#include "app/app.hpp"

#include "../../kinu_core/tests/model_fixture.hpp"
#include "app/documents.hpp"
#include "app/settings.hpp"
#include "ui/context.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kinu::app::testing {

inline std::vector<std::uint64_t> ids_of(const core::ElementList& elements) {
  std::vector<std::uint64_t> out;
  for (const auto& e : elements) out.push_back(e->id().value);
  return out;
}

inline std::vector<std::uint64_t> ids_of(const std::vector<core::ElementId>& ids) {
  std::vector<std::uint64_t> out;
  for (const auto id : ids) out.push_back(id.value);
  return out;
}

struct ActionFixture : ::testing::Test {
  App app;
  ui::Context ctx;

  void SetUp() override { app.documents().docs.emplace_back(core::fixture::scene(), std::nullopt); }
  doc::DocSession& doc() { return app.active_doc_mut(); }
  const core::Document& document() { return doc().history.document(); }
  const notices::Notice& last() { return app.settings().messages.back(); }
  void use(core::Document d) {
    app.documents().docs.front() = doc::DocSession(std::move(d), std::nullopt);
  }

  // The action made one step with this label, and Undo takes the document back to `before`.
  void undo_to(const core::Document& before, const std::string& label) {
    ASSERT_EQ(doc().history.undo_steps().size(), 1u);
    EXPECT_EQ(doc().history.undo_steps().back().label, label);
    app.run_action(actions::ActionId::Undo, &ctx);
    EXPECT_EQ(last().text, "Undo " + label);
    // Undo keeps the id counter where the edit left it, so that no id is ever given twice.
    EXPECT_GE(document().next_id, before.next_id);
    core::Document expected = before;
    expected.next_id = document().next_id;
    EXPECT_TRUE(core::Document::eq(document(), expected));
    EXPECT_TRUE(core::Document::eq_saved(document(), expected));
  }
};

}  // namespace kinu::app::testing
