// Repair Camera Keyframes: what the camera keyframes without a view of their own will hold, the
// frames whose picture that changes, and the one undo step that stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.hpp"
#include "model_services.hpp"
#include "ui/context.hpp"

namespace kinu::app::dialogs {

// The frames (from 0, ascending) whose camera differs once the repair is applied to a copy;
// empty when it would be refused.
std::vector<std::uint32_t> camera_repair_changed_frames(const core::Document& doc,
                                                        core::CameraRepairHow how);
// Runs of frames as "{a}-{b}", single frames as "{a}", counted from 1, joined by ", ".
std::string camera_repair_preview(const std::vector<std::uint32_t>& frames);

enum class RepairChoice : std::uint8_t { Repair, Cancel };
// One frame of the body over the active document.
std::optional<RepairChoice> repair_camera_body(ui::Context& ctx, const core::Document& doc,
                                               core::CameraRepairHow& how);

}  // namespace kinu::app::dialogs
