// The paint bucket's grid as it was before run-based floods, compiled beside the benchmark under
// other names so that both run in one process.
#include "region.hpp"

#include "eval.hpp"
#include "exact.hpp"
#include "path.hpp"
#include "text.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>
#include <unordered_map>

#define distance_transform_1d before_distance_transform_1d
#define squared_distance_field before_squared_distance_field
#define count_polygon_cells before_count_polygon_cells
#define seal_gap_pockets before_seal_gap_pockets
#define fill_enclosed_holes before_fill_enclosed_holes
#define extend_under_lines before_extend_under_lines
#define outline_mask before_outline_mask
#define flood_from_cell before_flood_from_cell
#define grow_region before_grow_region
#define find_gap_points before_find_gap_points
#define find_bucket_region before_find_bucket_region
#define fill_bucket before_fill_bucket
#define sample_chord before_sample_chord
#include "bucket_before/region_bucket.inc"
#include "bucket_before/region_fill.inc"
