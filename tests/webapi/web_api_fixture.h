#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/widget_types.h"
#include "fake_device.h"
#include "tests/core/json_fixtures.h"
#include "webapi/web_api.h"

namespace vormelind::testing {

// A WebApi over the fake device, with helpers to send one request.
class WebApiTest : public ::testing::Test {
 protected:
  explicit WebApiTest(const CharacterDef* const* characters = nullptr, size_t character_count = 0,
                      const StaticFile* files = nullptr, size_t file_count = 0)
      : api(&device, characters, character_count, files, file_count) {}

  // Page slots are checked against the tile types.
  void SetUp() override {
    clear_widget_types();
    register_builtin_widget_types();
  }
  void TearDown() override { clear_widget_types(); }

  ApiResponse send(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& authorization = "", const std::string& password = "") {
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.host = "127.0.0.1:48673";
    request.authorization = authorization;
    request.password = password;
    return api.handle_request(request);
  }

  // Sets the first password through the API; keeps and gives the new token.
  std::string set_password(const std::string& password) {
    ApiResponse response = send("PUT", "/api/password", R"({"new":")" + password + R"("})");
    EXPECT_EQ(response.status, 200) << response.body;
    Json answer = doc(response.body);
    bearer = "Bearer " + answer["token"].get<std::string>();
    return answer["token"].get<std::string>();
  }

  FakeDevice device;
  WebApi api;
  std::string bearer;  // "Bearer " and the token of set_password
};

}  // namespace vormelind::testing
