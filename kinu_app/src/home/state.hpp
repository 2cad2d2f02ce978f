// What the start screen keeps for the whole run, apart from its drawing: the shell holds it and
// its actions forget the loads.
#pragma once

#include <string>

#include "home/loader.hpp"

namespace kinu::app::home {

// What the start screen keeps for the whole run.
struct HomeState {
  std::string filter;  // of the recent files table, never saved
  HomeLoads loads;
};

}  // namespace kinu::app::home
