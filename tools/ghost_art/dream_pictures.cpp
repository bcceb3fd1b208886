#include "art_set.h"

namespace ghost_art {

std::vector<Canvas> make_dream_pictures() {
  std::vector<Canvas> out;
  Canvas cloud(64, 46);
  cloud.fill_ellipse(32, 23, 30, 21, 1);
  cloud.fill_ellipse(32, 23, 28, 19, 3);
  out.push_back(cloud);
  for (int s : {5, 7, 9}) {
    Canvas p(s, s - 1);
    p.fill_ellipse(s / 2.0 - 0.5, (s - 1) / 2.0 - 0.5, s / 2.0, (s - 1) / 2.0, 5);
    out.push_back(p);
  }
  for (int i = 0; i < 50; ++i) {
    Canvas sc(48, 34);
    sc.fill_rect(i % 40, 10, 8, 8, 38);
    out.push_back(sc);
  }
  return out;
}

}  // namespace ghost_art
