/*
 * A dream overlay is composed from puffs, a cloud and a scene that shows only where the cloud has
 * its key colour. The early tests use bind and compose and read the unscaled picture through `at`.
 * The later ones use init and show with a fake image and read the scaled canvas through
 * `canvas_at`, checking also which areas are reported as changed. Both routes run on the same
 * Fixture, whose pictures are plain colours so that a pixel's colour tells which layer it came
 * from.
 */
#include "character/drawing/sprite_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/drawing/sprite_codec.h"

namespace vormelind {
namespace {

constexpr uint16_t kRim = 0xFFFF;
constexpr uint16_t kPuff = 0x07E0;
constexpr uint16_t kKey = 0xF800;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kGrey = 0x8410;
constexpr uint16_t kPalette[] = {0, kRim, kPuff, kKey, kBlue, kGrey};

constexpr int kCloudW = 20;
constexpr int kCloudH = 18;
constexpr int kCloudX = 10;
constexpr int kCloudY = 2;

// Literal packets only: any stream that decodes right is valid.
std::vector<uint8_t> encode(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < pixels.size(); i += 128) {
    const std::size_t n = std::min<std::size_t>(128, pixels.size() - i);
    // 127 + n is the literal header for n bytes, from 0x80 for one to 0xFF for 128. The 360 pixels
    // of the cloud become packets of 128, 128 and 104.
    out.push_back(static_cast<uint8_t>(127 + n));
    out.insert(out.end(), pixels.begin() + i, pixels.begin() + i + n);
  }
  return out;
}

std::vector<uint8_t> cloud_pixels() {
  // Index 3 is the set's key index, so the whole inside is open to the scene; the loop then
  // overwrites the border with the rim index 1.
  std::vector<uint8_t> p(kCloudW * kCloudH, 3);
  for (int y = 0; y < kCloudH; ++y) {
    for (int x = 0; x < kCloudW; ++x) {
      if (x == 0 || y == 0 || x == kCloudW - 1 || y == kCloudH - 1) p[y * kCloudW + x] = 1;
    }
  }
  return p;
}

// A small dream set: a 20 x 18 cloud with a one-pixel rim, two puffs, and a
// scene whose 20 x 18 pictures are larger than the cloud's inside.
struct Fixture {
  std::vector<std::vector<uint8_t>> streams{
      encode(cloud_pixels()), encode(std::vector<uint8_t>(4, 2)), encode(std::vector<uint8_t>(3, 2)),
      encode(std::vector<uint8_t>(kCloudW * kCloudH, 4)),
      encode(std::vector<uint8_t>(kCloudW * kCloudH, 5))};
  std::vector<SpritePicture> pictures;
  DreamPuff puffs[2] = {{1, 0, 20}, {2, 4, 22}};
  uint16_t frames[2] = {3, 4};
  DreamScene scene{.name = "music", .topic = 1, .base_weight = 6, .fps = 2, .frames = {frames, 2},
                   .cover_x = 1, .cover_y = 1, .cover_size = 14};
  // The set points into this object's own pictures, puffs, frames and scene. Editing those members
  // changes what the set describes, and a copied Fixture would have a set that still refers to the
  // first one.
  DreamSet set;

  Fixture() {
    const int sizes[5][2] = {{kCloudW, kCloudH}, {2, 2}, {3, 1}, {kCloudW, kCloudH},
                             {kCloudW, kCloudH}};
    // The sizes must match the pixel counts encoded in the streams above, in the same order. The
    // pictures keep raw pointers to the stream bytes, so the streams must not change afterwards.
    for (int i = 0; i < 5; ++i) {
      pictures.push_back({static_cast<uint8_t>(sizes[i][0]), static_cast<uint8_t>(sizes[i][1]),
                          streams[i].data(), static_cast<uint32_t>(streams[i].size())});
    }
    set = DreamSet{.scale = 3, .palette = {kPalette, 6},
                   .pictures = {pictures.data(), 5}, .cloud_picture = 0,
                   .cloud_x = kCloudX, .cloud_y = kCloudY, .content_x = 1, .content_y = 1,
                   .key_index = 3, .puffs = {puffs, 2}, .scenes = {&scene, 1}};
  }
};

struct Pixel {
  uint16_t colour;
  uint8_t alpha;
};

Pixel at(const SpriteOverlay& o, int x, int y) {
  // x and y are in the set's unscaled coordinates, while the buffers start at the corner of the
  // box, so left and top are taken off first. The point must lie inside the box.
  const std::size_t i = static_cast<std::size_t>(y - o.top()) * o.width() + (x - o.left());
  return {o.colour()[i], o.alpha()[i]};
}

bool is_rim(int cx, int cy) { return cx == 0 || cy == 0 || cx == kCloudW - 1 || cy == kCloudH - 1; }

TEST(SpriteOverlay, BindChecksTheSetAndSizesTheBox) {
  Fixture f;
  SpriteOverlay o;
  EXPECT_FALSE(o.bind(nullptr));
  // This copy is shallow: it has its own scale and cloud_picture but shares the puffs and frames
  // with the fixture, which is why those are spoiled and restored in f itself. Each refusal then
  // has a single cause.
  DreamSet bad = f.set;
  bad.scale = 0;
  EXPECT_FALSE(o.bind(&bad));
  bad = f.set;
  // Five pictures make 0..4 the valid indices, so 5 is the first bad one.
  bad.cloud_picture = 5;
  EXPECT_FALSE(o.bind(&bad));
  f.puffs[1].picture = 9;
  EXPECT_FALSE(o.bind(&f.set));
  f.puffs[1].picture = 2;
  f.frames[1] = 5;
  EXPECT_FALSE(o.bind(&f.set));
  f.frames[1] = 4;
  ASSERT_TRUE(o.bind(&f.set));
  // The box encloses the cloud and both puffs. The cloud covers x 10..29 and y 2..19, the puffs
  // reach down to y 22 and left to x 0, so it spans 30 columns and 21 rows.
  EXPECT_EQ(o.left(), 0);
  EXPECT_EQ(o.top(), 2);
  EXPECT_EQ(o.width(), 30);
  EXPECT_EQ(o.height(), 21);
  EXPECT_EQ(o.scale(), 3);
}

TEST(SpriteOverlay, FadeZeroDrawsPuffsAndCloudOnly) {
  Fixture f;
  SpriteOverlay o;
  ASSERT_TRUE(o.bind(&f.set));
  CoverImage cover;
  cover.colour_count = 1;
  // At fade 0 neither the scene nor the cover may show, although both are passed in; the inside
  // keeps the bare key colour.
  o.compose(&f.scene, {.puffs = 2, .base = 1, .fade = 0}, &cover);
  EXPECT_EQ(at(o, 0, 20).colour, kPuff);
  // The second puff is three pixels wide from x 4, so this is its last pixel.
  EXPECT_EQ(at(o, 6, 22).colour, kPuff);
  for (int cy = 0; cy < kCloudH; ++cy) {
    for (int cx = 0; cx < kCloudW; ++cx) {
      const Pixel p = at(o, kCloudX + cx, kCloudY + cy);
      EXPECT_EQ(p.colour, is_rim(cx, cy) ? kRim : kKey) << cx << "," << cy;
      EXPECT_EQ(p.alpha, 255);
    }
  }
  // One puff and no cloud: the rest stays clear.
  o.compose(&f.scene, {.puffs = 1, .base = 0, .fade = 4}, nullptr);
  EXPECT_EQ(at(o, 0, 20).alpha, 255);
  EXPECT_EQ(at(o, 4, 22).alpha, 0);
  // Even at full fade the scene stays away, because without the cloud there is no key-coloured
  // area to show it in.
  EXPECT_EQ(at(o, kCloudX + 5, kCloudY + 5).alpha, 0);
}

TEST(SpriteOverlay, SceneFadesFromTheKeyColourInsideTheCloudOnly) {
  Fixture f;
  SpriteOverlay o;
  ASSERT_TRUE(o.bind(&f.set));
  struct Case {
    uint8_t fade;
    uint16_t counter;
    uint16_t inside;
  };
  // Fade 2 is halfway per channel: red 31 -> 16, blue 0 -> 15.
  const Case cases[] = {{2, 0, (16 << 11) | 15}, {4, 0, kBlue}, {7, 2, kBlue}, {4, 1, kGrey},
                        {1, 0, rgb565_lerp(kKey, kBlue, 1, 4)}};
  // The counter wraps over the two frames: 0 and 2 pick the blue picture, 1 the grey one. A fade
  // of 7 counts as 4, the full scene.
  for (const Case& c : cases) {
    o.compose(&f.scene, {.puffs = 0, .base = 1, .fade = c.fade, .counter = c.counter}, nullptr);
    for (int cy = 0; cy < kCloudH; ++cy) {
      for (int cx = 0; cx < kCloudW; ++cx) {
        const uint16_t want = is_rim(cx, cy) ? kRim : c.inside;
        EXPECT_EQ(at(o, kCloudX + cx, kCloudY + cy).colour, want)
            << int{c.fade} << " at " << cx << "," << cy;
      }
    }
    // The scene picture reaches one column past the cloud; nothing is drawn there.
    EXPECT_EQ(at(o, kCloudX + kCloudW, kCloudY + 5).alpha, 0);
  }
}

TEST(SpriteOverlay, CoverOfSizeFourteenSamplesRoundedDownColumns) {
  Fixture f;
  SpriteOverlay o;
  ASSERT_TRUE(o.bind(&f.set));
  // Column j of the cover reads source column j * 32 / 14 rounded down: 0, 2, 4, 6, 9, 11, 13 and
  // then the same plus 16. Rows follow the same rule. Only these points are white, so reading a
  // neighbour would give black.
  const bool sampled[32] = {1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0,
                            1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0};
  CoverImage cover;
  cover.colour_count = 2;
  cover.colours[0] = 0x0000;
  cover.colours[1] = 0xFFFF;
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) cover.indices[r * 32 + c] = sampled[r] && sampled[c] ? 1 : 0;
  }
  // The cover appears at three quarters of its brightness: 31 * 3 / 4 = 23 and 63 * 3 / 4 = 47,
  // rounded down.
  const uint16_t darkened = (23 << 11) | (47 << 5) | 23;
  o.compose(&f.scene, {.puffs = 0, .base = 1, .fade = 4}, &cover);
  // Cloud points 2..15 in both directions hold the cover, all sampled from white.
  for (int i = 0; i < 14; ++i) {
    for (int j = 0; j < 14; ++j) {
      EXPECT_EQ(at(o, kCloudX + 2 + j, kCloudY + 2 + i).colour, darkened) << j << "," << i;
    }
  }
  // The cover starts at content 1 + cover 1 = 2 and is 14 wide, so column 16 is the first to show
  // the scene again.
  EXPECT_EQ(at(o, kCloudX + 16, kCloudY + 5).colour, kBlue);

  // The cover is darkened first and then faded from the key colour like the scene.
  o.compose(&f.scene, {.puffs = 0, .base = 1, .fade = 2}, &cover);
  EXPECT_EQ(at(o, kCloudX + 2, kCloudY + 2).colour, rgb565_lerp(kKey, darkened, 2, 4));

  // A cover without colours counts as no cover, and the scene picture shows in its place.
  cover.colour_count = 0;
  o.compose(&f.scene, {.puffs = 0, .base = 1, .fade = 4}, &cover);
  EXPECT_EQ(at(o, kCloudX + 2, kCloudY + 2).colour, kBlue);
}

TEST(SpriteOverlay, WithoutAnImageShowAndHideChangeNothing) {
  Fixture f;
  SpriteOverlay o;
  ASSERT_TRUE(o.bind(&f.set));
  // bind supplies a set but no image, so there is nothing to make visible and the call must simply
  // do nothing.
  o.show(&f.scene, {.puffs = 3, .base = 1, .fade = 4}, nullptr);
  EXPECT_FALSE(o.visible());
  o.hide();
  EXPECT_FALSE(o.visible());
}

// Records what the overlay asks of its image.
struct FakeImage : OverlayImage {
  struct Area {
    int32_t x1, y1, x2, y2;
    bool operator==(const Area&) const = default;
  };
  // Only the pointer is kept, so the canvas stays the overlay's own memory. Setting hidden here
  // lets the tests see that a later show is what reveals the image.
  bool create(const uint8_t* data, int32_t w, int32_t h, int32_t x0, int32_t y0) override {
    canvas = data;
    width = w;
    height = h;
    x = x0;
    y = y0;
    created = true;
    hidden = true;
    return true;
  }
  void set_hidden(bool h) override { hidden = h; }
  void invalidate() override { ++whole; }
  void invalidate_area(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    areas.push_back({x1, y1, x2, y2});
  }

  const uint8_t* canvas = nullptr;
  int32_t width = 0, height = 0, x = 0, y = 0;
  bool created = false;
  bool hidden = false;
  int whole = 0;
  std::vector<Area> areas;
};

// A canvas pixel (colour plane, then alpha plane).
Pixel canvas_at(const SpriteOverlay& o, int x, int y) {
  // Here x and y are canvas pixels counted from the box corner, unlike in `at`. A set point (x, y)
  // starts at canvas ((x - left) * 3, (y - top) * 3).
  const std::size_t i = static_cast<std::size_t>(y) * o.canvas_width() + x;
  return {o.canvas_colour()[i], o.canvas_alpha()[i]};
}

TEST(SpriteOverlay, InitCreatesAHiddenImageOverTheScaledBox) {
  Fixture f;
  SpriteOverlay o;
  FakeImage image;
  DreamSet bad = f.set;
  bad.scale = 0;
  // A set that fails the check must be turned down before the image is created.
  EXPECT_FALSE(o.init(&image, &bad));
  EXPECT_FALSE(image.created);
  EXPECT_FALSE(o.has_image());
  ASSERT_TRUE(o.init(&image, &f.set));
  // Everything is the box times 3: 30 and 21 become 90 and 63, and the top edge 2 becomes 6.
  EXPECT_EQ(image.width, 90);
  EXPECT_EQ(image.height, 63);
  EXPECT_EQ(image.x, 0);
  EXPECT_EQ(image.y, 6);
  EXPECT_TRUE(image.hidden);
  EXPECT_FALSE(o.visible());
  EXPECT_EQ(image.canvas, reinterpret_cast<const uint8_t*>(o.canvas_colour()));
  EXPECT_EQ(canvas_at(o, 45, 30).alpha, 0);
}

TEST(SpriteOverlay, ShowFlushesTheWholeBoxOnceThenOnlyWhatChanged) {
  Fixture f;
  SpriteOverlay o;
  FakeImage image;
  ASSERT_TRUE(o.init(&image, &f.set));
  const OverlayState cloud{.puffs = 2, .base = 1, .fade = 0};
  o.show(&f.scene, cloud, nullptr);
  EXPECT_TRUE(o.visible());
  EXPECT_FALSE(image.hidden);
  // The full invalidation happens on the first show only; the count is still 1 at the end of the
  // test. Area corners are inclusive, so 63 rows from y 6 end at 68.
  EXPECT_EQ(image.whole, 1);
  EXPECT_EQ(image.areas, (std::vector<FakeImage::Area>{{0, 6, 89, 68}}));
  // The first puff's pixel (0, 20) is box (0, 18): a 3 x 3 block.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(canvas_at(o, i, 54 + i).colour, kPuff);
    EXPECT_EQ(canvas_at(o, i, 54 + i).alpha, 255);
  }
  // Box point (11, 1) is the cloud's first pixel inside the rim.
  EXPECT_EQ(canvas_at(o, 3 * 11, 3 * 1).colour, kKey);

  image.areas.clear();
  o.show(&f.scene, cloud, nullptr);
  EXPECT_TRUE(image.areas.empty());

  // The scene shows through the cloud's inside only: box 11..28 x 1..16,
  // invalidated in the parent's coordinates (the image stands at y 6).
  const FakeImage::Area inside{33, 9, 86, 56};
  o.show(&f.scene, {.puffs = 2, .base = 1, .fade = 4}, nullptr);
  // Box columns 11..28 scale to 33..86, since the last block adds 2. Rows 1..16 scale to 3..50,
  // and the image's offset of 6 makes them 9..56.
  EXPECT_EQ(image.areas, (std::vector<FakeImage::Area>{inside}));
  EXPECT_EQ(canvas_at(o, 33, 3).colour, kBlue);
  EXPECT_EQ(canvas_at(o, 86, 50).colour, kBlue);
  EXPECT_EQ(canvas_at(o, 32, 3).colour, kRim);
  EXPECT_EQ(canvas_at(o, 86, 51).colour, kRim);
  o.show(&f.scene, {.puffs = 2, .base = 1, .fade = 4, .counter = 1}, nullptr);
  EXPECT_EQ(image.areas, (std::vector<FakeImage::Area>{inside, inside}));
  EXPECT_EQ(canvas_at(o, 50, 30).colour, kGrey);
  // Counter 3 shows the same picture as counter 1: new inputs, no change.
  o.show(&f.scene, {.puffs = 2, .base = 1, .fade = 4, .counter = 3}, nullptr);
  EXPECT_EQ(image.areas.size(), 2u);
  EXPECT_EQ(image.whole, 1);
}

TEST(SpriteOverlay, HideForgetsThePictureAndAnEmptyStateHides) {
  Fixture f;
  SpriteOverlay o;
  FakeImage image;
  ASSERT_TRUE(o.init(&image, &f.set));
  const OverlayState cloud{.puffs = 1, .base = 1, .fade = 0};
  o.show(nullptr, cloud, nullptr);
  o.hide();
  EXPECT_TRUE(image.hidden);
  EXPECT_FALSE(o.visible());
  image.areas.clear();
  // The state is the one shown before hide, yet the whole box is flushed again, because hide drops
  // the memory of what was drawn.
  o.show(nullptr, cloud, nullptr);
  EXPECT_EQ(image.areas, (std::vector<FakeImage::Area>{{0, 6, 89, 68}}));
  EXPECT_FALSE(image.hidden);
  // No puffs and no cloud leave nothing to draw, so show hides the image itself.
  o.show(nullptr, {.puffs = 0, .base = 0}, nullptr);
  EXPECT_TRUE(image.hidden);
  EXPECT_FALSE(o.visible());
}

}  // namespace
}  // namespace vormelind
