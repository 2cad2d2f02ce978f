// The Modern top bar's Home button, drawn with the start screen's look (home/start_screen.cpp).
#pragma once

namespace kinu::ui {
class Context;
}

namespace kinu::app::home {

// The Home button of the Modern top bar, with its bar while `active`; true when activated.
bool home_button(ui::Context& ctx, bool active);

}  // namespace kinu::app::home
