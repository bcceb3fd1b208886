/*
 * Checks the files built into the program as the web API serves them: page, font, pictures and
 * sprite description. The fixture hands the real file table to the WebApi, and get() sends a
 * request with a host of the test's choice. Compressed answers are unpacked and two are compared
 * byte for byte with their files in the source tree; pictures are judged by the size in their
 * headers. The last tests cover refused requests and the redirects of set-up mode.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "web_api_fixture.h"

namespace vormelind {
namespace {

class FilesTest : public testing::WebApiTest {
 protected:
  // The table comes from one call and its length from another, because both are needed as separate
  // constructor arguments.
  FilesTest() : WebApiTest(nullptr, 0, static_file_table(nullptr), file_count()) {}

  // Static because it runs while the base class's arguments are being worked out, before this
  // object's members exist.
  static size_t file_count() {
    size_t count = 0;
    static_file_table(&count);
    return count;
  }

  // Builds the request itself instead of using send(), which fixes the host; the set-up mode test
  // has to vary it.
  ApiResponse get(const std::string& path, const std::string& host = "127.0.0.1:48673") {
    ApiRequest request;
    request.method = "GET";
    request.path = path;
    request.host = host;
    return api.handle_request(request);
  }

  static std::string bytes(const ApiResponse& response) {
    return std::string(reinterpret_cast<const char*>(response.data), response.size);
  }

  // Unpacks in a single inflate call, so the result must fit the 1 MiB buffer. Anything larger
  // would not reach Z_STREAM_END and the check would fail.
  static std::string gunzip(const std::string& packed) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer instead
    // of its own format.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes written, since the comparison with the source file
    // includes the length.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
  }

  static std::string source_file(const std::string& path) {
    std::ifstream in(std::string(QUILLOP_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Width and height from a PNG's header.
  static std::pair<uint32_t, uint32_t> png_size(const std::string& png) {
    // Reads four bytes, highest first. The sheet's width 2176 is stored as 00 00 08 80: 8 * 256 +
    // 128. Going through uint8_t matters where char is signed, as 0x80 would otherwise spread its
    // sign over the upper bits.
    auto be32 = [&](size_t at) {
      return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
             uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The signature takes 8 bytes, the chunk length 4 and the name "IHDR" 4, so the width starts
    // at 16 and the height at 20.
    return {be32(16), be32(20)};
  }
};

TEST_F(FilesTest, PageIsTheSameGzipBlockUnderBothPaths) {
  ApiResponse root = get("/");
  ApiResponse page = get("/index.html");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(root.gzip);
  EXPECT_FALSE(root.cacheable);
  // Compares addresses, not contents: both paths must lead to the same block of memory.
  EXPECT_EQ(root.data, page.data);
  EXPECT_EQ(root.size, page.size);
  EXPECT_EQ(gunzip(bytes(root)), source_file("assets/web/index.html"));
}

TEST_F(FilesTest, FontIsCompressedAndCacheable) {
  ApiResponse font = get("/fonts/jersey10.ttf");
  EXPECT_EQ(font.content_type, "font/ttf");
  EXPECT_TRUE(font.gzip);
  EXPECT_TRUE(font.cacheable);
  EXPECT_EQ(gunzip(bytes(font)), source_file("assets/fonts/jersey10.ttf"));

  // The answer to HEAD still carries the data pointer, so leaving the body out is up to the code
  // that sends it.
  ApiRequest head{"HEAD", "/fonts/jersey10.ttf", "", "127.0.0.1:48673", "", ""};
  ApiResponse headers = api.handle_request(head);
  EXPECT_EQ(headers.status, 200);
  EXPECT_EQ(headers.data, font.data);
}

TEST_F(FilesTest, CharacterPicturesHaveTheirSizes) {
  struct Case {
    const char* path;
    uint32_t width;
    uint32_t height;
  };
  // The sheet is 34 frames of 64 pixels side by side, which gives the width of 2176.
  for (const Case& c : {Case{"/img/tavik.png", 64, 96}, Case{"/img/tavik-sprite.png", 2176, 96},
                        Case{"/img/tavik-acc.png", 173, 25}}) {
    ApiResponse picture = get(c.path);
    EXPECT_EQ(picture.content_type, "image/png") << c.path;
    EXPECT_FALSE(picture.gzip) << c.path;
    EXPECT_TRUE(picture.cacheable) << c.path;
    EXPECT_EQ(png_size(bytes(picture)), std::make_pair(c.width, c.height)) << c.path;
  }
}

TEST_F(FilesTest, SpriteDescriptionNamesTheSheet) {
  ApiResponse description = get("/img/tavik.json");
  EXPECT_EQ(description.content_type, "application/json");
  EXPECT_TRUE(description.gzip);
  Json sprite = testing::doc(gunzip(bytes(description)));
  EXPECT_EQ(sprite["id"], "tavik");
  EXPECT_EQ(sprite["w"], 64);
  EXPECT_EQ(sprite["h"], 96);
  EXPECT_EQ(sprite["frames"], 34);
  EXPECT_EQ(sprite["accessories"].size(), 8u);
  for (const auto& [mood, entry] : sprite["moods"].items()) {
    ASSERT_TRUE(entry["animation"].is_string()) << mood;
    for (const Json& frame :
         sprite["animations"][entry["animation"].get<std::string>()]["frames"]) {
      // Frame numbers count from 0, so 33 is the last one in a sheet of 34.
      EXPECT_LT(frame.get<int>(), 34) << mood;
    }
  }
}

TEST_F(FilesTest, UnknownPathsAndOtherMethodsAreRefused) {
  ApiResponse missing = get("/favicon.ico");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(missing.body, "not found");

  ApiRequest post{"POST", "/index.html", "", "127.0.0.1:48673", "", ""};
  ApiResponse refused = api.handle_request(post);
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.body, R"({"error":"method_not_allowed"})");
}

TEST_F(FilesTest, SetUpModeSendsForeignHostsToTheSetUpAddress) {
  device.network.setup_mode = true;
  device.network.ap_ip = "192.168.4.1";
  // The port in the device's own name is deliberate: a request for plain "quillop" must still
  // match it below.
  device.network.hostname = "quillop:80";

  ApiResponse foreign = get("/", "captive.example.com");
  EXPECT_EQ(foreign.status, 302);
  EXPECT_EQ(foreign.body, "setup");
  EXPECT_EQ(foreign.location, "http://192.168.4.1/");
  // The device's address, its name and localhost count as its own hosts, with or without a port.
  for (const char* host : {"192.168.4.1", "192.168.4.1:80", "localhost:48673", "quillop"}) {
    EXPECT_EQ(get("/", host).status, 200) << host;
  }
  // On the device's own address an unknown path redirects as well, instead of giving the usual
  // 404, but with an empty body.
  ApiResponse missing = get("/generate_204", "192.168.4.1");
  EXPECT_EQ(missing.status, 302);
  EXPECT_EQ(missing.body, "");
  EXPECT_EQ(missing.location, "http://192.168.4.1/");

  // Outside set-up mode the host no longer matters, and the same foreign name gets the page.
  device.network.setup_mode = false;
  EXPECT_EQ(get("/", "captive.example.com").status, 200);
}

}  // namespace
}  // namespace vormelind
