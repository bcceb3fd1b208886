#include "desktop/process/peer_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {
namespace {

std::string sockets_of(const std::string& address, const std::string& runtime = "/run/user/7") {
  std::string out;
  for (const BusAddressEntry& entry : bus_address_entries(address)) {
    out += "[" + bus_entry_socket(entry, runtime) + "]";
  }
  return out;
}

// Each address, and the local sockets its entries name in order ("[]" an
// entry that names none); malformed lists have no entries, as libdbus
// refuses them whole.
TEST(PeerWire, BusAddressesNameTheirSockets) {
  struct Case {
    const char* address;
    const char* sockets;
  };
  const Case cases[] = {
      {"unix:path=/run/user/7/bus", "[/run/user/7/bus]"},
      {"unix:abstract=/tmp/dbus-AbC,guid=0123abcd", "[@/tmp/dbus-AbC]"},
      {"unix:path=/tmp/a%20b%2c", "[/tmp/a b,]"},
      {"unix:runtime=yes", "[/run/user/7/bus]"},
      {"unix:path=/a;unix:abstract=/b;", "[/a][@/b]"},
      {"tcp:host=localhost,port=4000;unix:path=/a", "[][/a]"},
      {"autolaunch:", "[]"},
      {"unix:tmpdir=/tmp", "[]"},
      {"disabled:", "[]"},
      {"unix:path=/a b", ""},
      {"unix:path=/a%2", ""},
      {"unix:path=/a%zz", ""},
      {"unix:path", ""},
      {"/run/user/7/bus", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(sockets_of(c.address), c.sockets) << c.address;
  EXPECT_EQ(sockets_of("unix:runtime=yes", ""), "[]");
}

TEST(PeerWire, ABusSocketPathIsEscapedAndReadsBack) {
  EXPECT_EQ(bus_address_of_path("/run/user/1000/bus"), "unix:path=/run/user/1000/bus");
  for (const char* path : {"/tmp/a b,c;d=e%f", "/run/user/1000/bus", "/tmp/\xc3\xa4"}) {
    EXPECT_EQ(sockets_of(bus_address_of_path(path)), std::string("[") + path + "]") << path;
  }
}

TEST(PeerWire, BusAuthenticationAsThisUser) {
  EXPECT_EQ(bus_auth_request(1000), std::string("\0AUTH EXTERNAL 31303030\r\n", 25));
  EXPECT_EQ(bus_auth_request(0), std::string("\0AUTH EXTERNAL 30\r\n", 19));
  struct Case {
    const char* received;
    bool answered;
    bool accepted;
  };
  const Case cases[] = {{"OK 0123456789abcdef0123456789abcdef\r\n", true, true},
                        {"REJECTED EXTERNAL DBUS_COOKIE_SHA1\r\n", true, false},
                        {"ERROR\r\n", true, false},
                        {"OK 0123", false, false},
                        {"", false, false}};
  for (const Case& c : cases) {
    bool accepted = false;
    EXPECT_EQ(bus_auth_answered(c.received, accepted), c.answered) << c.received;
    EXPECT_EQ(accepted, c.accepted) << c.received;
  }
}

// A message as a bus writes it: the fixed header, `fields` bytes of header
// fields padded to 8, then the body.
std::string bus_message(char endian, uint8_t type, uint32_t fields, uint32_t body) {
  std::string message{endian, static_cast<char>(type), '\0', '\1'};
  auto put = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      const int shift = endian == 'l' ? 8 * i : 24 - 8 * i;
      message += static_cast<char>(value >> shift & 0xff);
    }
  };
  put(body);
  put(1);
  put(fields);
  message.append((fields + 7) / 8 * 8 + body, 'x');
  return message;
}

TEST(PeerWire, TheHelloCallIsWholeAndItsReplyIsWaitedForWhole) {
  const std::string hello = bus_hello_request();
  ASSERT_EQ(hello.rfind("BEGIN\r\n", 0), 0u);
  const std::string call = hello.substr(7);
  ASSERT_GE(call.size(), 16u);
  EXPECT_EQ(call.substr(0, 4), std::string("l\1\0\1", 4));
  const uint32_t fields = static_cast<uint8_t>(call[12]) | static_cast<uint8_t>(call[13]) << 8;
  EXPECT_EQ(call.size(), (16 + fields + 7) / 8 * 8);
  EXPECT_NE(call.find("Hello"), std::string::npos);

  const std::string line = "OK 0123456789abcdef0123456789abcdef\r\n";
  struct Case {
    std::string received;
    bool answered;
    bool replied;
  };
  const std::string reply = bus_message('l', 2, 61, 13);
  const Case cases[] = {
      {line + reply, true, true},
      {line + bus_message('B', 3, 30, 40), true, true},
      {line + bus_message('l', 4, 8, 0), true, false},  // a signal first
      {line + reply.substr(0, reply.size() - 1), false, false},
      {line + "garbage!garbage!garbage!", true, false},
      {line, false, false},
  };
  for (const Case& c : cases) {
    bool replied = false;
    EXPECT_EQ(bus_hello_answered(c.received, replied), c.answered) << c.received.size();
    EXPECT_EQ(replied, c.replied) << c.received.size();
  }
}

TEST(PeerWire, SessionManagerIdsNameTheirSocketsInTheOrderTheyAreTried) {
  struct Case {
    const char* id;
    std::vector<std::string> sockets;
  };
  const Case cases[] = {
      {"local/host:@/tmp/.ICE-unix/12", {"@/tmp/.ICE-unix/12"}},
      {"local/host:/tmp/.ICE-unix/12", {"@/tmp/.ICE-unix/12", "/tmp/.ICE-unix/12"}},
      {"local/host:12", {"@/tmp/.ICE-unix/12", "/tmp/.ICE-unix/12"}},
      {"unix/host:/tmp/.ICE-unix/12", {"/tmp/.ICE-unix/12"}},
      {"unix/host:12", {"/tmp/.ICE-unix/12"}},
      {"unix/host:@/tmp/.ICE-unix/12", {}},
      {"tcp/host:5000", {}},
      {"local/host:", {}},
      {"local", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ice_id_sockets(c.id), c.sockets) << c.id;
  const std::vector<std::string_view> ids = split_list("local/a:@/x,unix/a:/x", ',');
  EXPECT_EQ(ids, (std::vector<std::string_view>{"local/a:@/x", "unix/a:/x"}));
}

TEST(PeerWire, TheConnectionSetUpAndItsAnswers) {
  const std::string request = ice_setup_request();
  ASSERT_GE(request.size(), 24u);
  EXPECT_EQ(request.substr(0, 4), std::string("\0\1\0\0", 4));  // byte order: least first
  EXPECT_EQ(request.substr(8, 4), std::string("\0\2\1\0", 4));   // set-up: one version, no auth
  EXPECT_EQ(request.size() % 8, 0u);
  EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(request[12])), (request.size() - 16) / 8);

  const std::string byte_order("\0\1\1\0\0\0\0\0", 8);
  struct Case {
    std::string received;
    bool answered;
    bool replied;
  };
  const Case cases[] = {
      {byte_order + std::string("\0\6\0\0\0\0\0\3", 8), true, true},  // connection reply
      {byte_order + std::string("\0\3\0\0\0\0\0\1", 8), true, true},  // authenticate first
      {byte_order + std::string("\0\0\0\0\0\0\0\2", 8), true, true},  // an error
      {byte_order + std::string("\0\10\0\0\0\0\0\0", 8), true, false},
      {std::string(16, 'x'), true, false},
      {byte_order + std::string("\0\6", 2), false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    bool replied = false;
    EXPECT_EQ(ice_setup_answered(c.received, replied), c.answered) << c.received.size();
    EXPECT_EQ(replied, c.replied) << c.received.size();
  }
}

}  // namespace
}  // namespace tavik
