// NeuQuant in floating point: neurons start on the grey diagonal, each sampled pixel pulls the
// winning neuron (by distance less a bias that favours rarely winning neurons) and its
// neighbours towards itself, and the learning rate and neighbourhood shrink over 100 cycles.
#include "export/neuquant.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kinu::io {
namespace {

constexpr int learning_cycles = 100;
// Pixels are sampled at a stride of one of these primes, the first that does not divide the
// pixel count, so that the sample visits the picture evenly.
constexpr std::size_t sample_primes[] = {499, 491, 487, 503};
// Below this many pixels every pixel is learnt from, in order.
constexpr std::size_t small_picture_pixels = 503;
// Frequency decay and bias gain of the winner search.
constexpr double beta = 1.0 / 1024.0;
constexpr double gamma_gain = 1024.0;
// The neighbourhood radius shrinks by 1/30 of itself each cycle.
constexpr double radius_decay = 30.0;

struct Neuron {
  double c[3];
};

class Network {
 public:
  explicit Network(std::size_t size)
      : neurons_(size), freq_(size, 1.0 / static_cast<double>(size)), bias_(size, 0.0) {
    for (std::size_t i = 0; i < size; ++i) {
      const double v = static_cast<double>(i) * 256.0 / static_cast<double>(size);
      neurons_[i] = Neuron{{v, v, v}};
    }
  }

  void learn(std::span<const Rgb> pixels, int speed) {
    const std::size_t count = pixels.size();
    if (count == 0) return;
    std::size_t sample_every =
        static_cast<std::size_t>(std::clamp(speed, neuquant_speed_best, neuquant_speed_fastest));
    std::size_t step = 1;
    if (count < small_picture_pixels) {
      sample_every = 1;
    } else {
      step = sample_primes[3];
      for (std::size_t prime : sample_primes) {
        if (count % prime != 0) {
          step = prime;
          break;
        }
      }
    }
    const double alpha_decay = 30.0 + static_cast<double>(sample_every - 1) / 3.0;
    const std::size_t samples = count / sample_every;
    const std::size_t delta = std::max<std::size_t>(samples / learning_cycles, 1);

    double alpha = 1.0;
    double radius = static_cast<double>(neurons_.size()) / 8.0;
    int rad = whole_radius(radius);
    set_radius_power(rad, alpha);

    std::size_t pos = 0;
    for (std::size_t i = 0; i < samples; ++i) {
      const Rgb& p = pixels[pos];
      const double px[3] = {double(p[0]), double(p[1]), double(p[2])};
      const std::size_t winner = contest(px);
      move_towards(winner, alpha, px);
      if (rad > 0) move_neighbours(rad, winner, px);
      pos = (pos + step) % count;
      if ((i + 1) % delta == 0) {
        alpha -= alpha / alpha_decay;
        radius -= radius / radius_decay;
        rad = whole_radius(radius);
        set_radius_power(rad, alpha);
      }
    }
  }

  std::vector<Rgb> colours() const {
    std::vector<Rgb> out;
    out.reserve(neurons_.size());
    for (const Neuron& n : neurons_) {
      Rgb c;
      for (int k = 0; k < 3; ++k)
        c[k] = static_cast<std::uint8_t>(std::lround(std::clamp(n.c[k], 0.0, 255.0)));
      out.push_back(c);
    }
    return out;
  }

 private:
  static int whole_radius(double radius) {
    const int r = static_cast<int>(radius);
    return r <= 1 ? 0 : r;
  }

  void set_radius_power(int rad, double alpha) {
    radius_power_.assign(static_cast<std::size_t>(std::max(rad, 1)), 0.0);
    const double r2 = static_cast<double>(rad) * rad;
    for (int m = 0; m < rad; ++m) radius_power_[m] = alpha * (r2 - static_cast<double>(m) * m) / r2;
  }

  // The neuron nearest to the pixel after the bias: every neuron's frequency decays a little and
  // its bias grows by it; the plain nearest neuron wins frequency and loses bias.
  std::size_t contest(const double px[3]) {
    double best = std::numeric_limits<double>::max();
    double best_biased = best;
    std::size_t best_pos = 0;
    std::size_t best_biased_pos = 0;
    for (std::size_t i = 0; i < neurons_.size(); ++i) {
      const Neuron& n = neurons_[i];
      const double dist =
          std::abs(n.c[0] - px[0]) + std::abs(n.c[1] - px[1]) + std::abs(n.c[2] - px[2]);
      if (dist < best) {
        best = dist;
        best_pos = i;
      }
      const double biased = dist - bias_[i];
      if (biased < best_biased) {
        best_biased = biased;
        best_biased_pos = i;
      }
      const double decay = beta * freq_[i];
      freq_[i] -= decay;
      bias_[i] += decay * gamma_gain;
    }
    freq_[best_pos] += beta;
    bias_[best_pos] -= beta * gamma_gain;
    return best_biased_pos;
  }

  void move_towards(std::size_t i, double alpha, const double px[3]) {
    for (int k = 0; k < 3; ++k) neurons_[i].c[k] -= alpha * (neurons_[i].c[k] - px[k]);
  }

  void move_neighbours(int rad, std::size_t centre, const double px[3]) {
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(neurons_.size());
    const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(centre);
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(c - rad, -1);
    const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(c + rad, size);
    std::ptrdiff_t up = c + 1;
    std::ptrdiff_t down = c - 1;
    std::size_t m = 1;
    while (up < hi || down > lo) {
      const double a = radius_power_[m++];
      if (up < hi) {
        for (int k = 0; k < 3; ++k) neurons_[up].c[k] -= a * (neurons_[up].c[k] - px[k]);
        ++up;
      }
      if (down > lo) {
        for (int k = 0; k < 3; ++k) neurons_[down].c[k] -= a * (neurons_[down].c[k] - px[k]);
        --down;
      }
    }
  }

  std::vector<Neuron> neurons_;
  std::vector<double> freq_;
  std::vector<double> bias_;
  std::vector<double> radius_power_;
};

int squared_distance(const Rgb& a, const Rgb& b) {
  int sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int d = int(a[k]) - int(b[k]);
    sum += d * d;
  }
  return sum;
}

}  // namespace

std::vector<Rgb> neuquant_palette(std::span<const Rgb> pixels, std::size_t colours, int speed) {
  assert(colours >= 2 && colours <= 256 && "a GIF palette holds 2 to 256 colours");
  Network net(colours);
  net.learn(pixels, speed);
  return net.colours();
}

PaletteIndex::PaletteIndex(std::span<const Rgb> palette) {
  assert(!palette.empty() && palette.size() <= 256 && "a palette holds 1 to 256 colours");
  for (std::size_t i = 0; i < palette.size(); ++i)
    by_green_.push_back({palette[i], static_cast<std::uint8_t>(i)});
  std::stable_sort(by_green_.begin(), by_green_.end(),
                   [](const Entry& a, const Entry& b) { return a.colour[1] < b.colour[1]; });
}

std::uint8_t PaletteIndex::nearest(Rgb colour) const {
  // Start at the first entry whose green is not below the pixel's, then widen both ways.
  const auto start =
      std::lower_bound(by_green_.begin(), by_green_.end(), colour[1],
                       [](const Entry& e, std::uint8_t g) { return e.colour[1] < g; });
  std::ptrdiff_t up = start - by_green_.begin();
  std::ptrdiff_t down = up - 1;
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(by_green_.size());
  int best = std::numeric_limits<int>::max();
  std::uint8_t best_index = 0;
  auto consider = [&](const Entry& e) {
    const int d = squared_distance(e.colour, colour);
    if (d < best || (d == best && e.index < best_index)) {
      best = d;
      best_index = e.index;
    }
  };
  while (up < size || down >= 0) {
    if (up < size) {
      const int dg = int(by_green_[up].colour[1]) - int(colour[1]);
      if (dg * dg > best) {
        up = size;
      } else {
        consider(by_green_[up++]);
      }
    }
    if (down >= 0) {
      const int dg = int(colour[1]) - int(by_green_[down].colour[1]);
      if (dg * dg > best) {
        down = -1;
      } else {
        consider(by_green_[down--]);
      }
    }
  }
  return best_index;
}

}  // namespace kinu::io
