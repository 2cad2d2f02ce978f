// The layer kind icons of the Modern layer list.
#include "icons/layer_icons.hpp"

#include "icons/small_icons.hpp"

namespace kinu::app::icons {

void paint_layer_icon(const ui::Painter& painter, ui::ScreenRect rect, LayerIcon kind,
                      ui::Color c) {
  const IconPen pen(painter, rect);
  const ui::Stroke stroke{1.4f, c};
  switch (kind) {
    case LayerIcon::Mask:
      // A face mask with two eyes.
      pen.outline({{0.14f, 0.18f}, {0.86f, 0.18f}, {0.86f, 0.48f}, {0.50f, 0.88f}, {0.14f, 0.48f}},
                  stroke);
      pen.disc({0.34f, 0.40f}, 0.08f, c);
      pen.disc({0.66f, 0.40f}, 0.08f, c);
      return;
    case LayerIcon::Guide:
      // A set square with its scale.
      pen.outline({{0.14f, 0.86f}, {0.14f, 0.14f}, {0.86f, 0.86f}}, stroke);
      for (const float u : {0.32f, 0.48f, 0.64f}) pen.line({u, 0.86f}, {u, 0.74f}, stroke);
      return;
    case LayerIcon::Paint:
      // A palette with three dabs of paint and its thumb hole.
      pen.outline(ellipse_points({0.50f, 0.50f}, 0.42f, 0.34f, 24), stroke);
      for (const BoxPoint dab :
           {BoxPoint{0.34f, 0.40f}, BoxPoint{0.54f, 0.32f}, BoxPoint{0.70f, 0.46f}})
        pen.disc(dab, 0.08f, c);
      pen.ring({0.42f, 0.64f}, 0.08f, stroke);
      return;
    case LayerIcon::Sound: paint_small_icon(painter, rect, SmallIcon::SoundItem, c); return;
    case LayerIcon::Camera:
      // A film camera: two reels over the body, the lens in front.
      pen.ring({0.24f, 0.26f}, 0.13f, stroke);
      pen.ring({0.52f, 0.26f}, 0.13f, stroke);
      pen.rect_fill({0.08f, 0.44f}, {0.66f, 0.82f}, c);
      pen.polygon({{0.66f, 0.63f}, {0.92f, 0.46f}, {0.92f, 0.80f}}, c);
      return;
  }
}

}  // namespace kinu::app::icons
