// One library context for the tests that feed it or draw without a window.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/input.hpp"

namespace kinu::ui {

class ImGuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    map_imgui_keys(io);
  }
  void TearDown() override { ImGui::DestroyContext(); }
};

}  // namespace kinu::ui
