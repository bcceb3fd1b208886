/*
 * Checks the bytes and names used to probe a peer: the D-Bus session bus, the session manager over
 * ICE, and the X server. For each, an address or id is turned into the sockets it names. For the
 * bus and ICE the requests are compared byte by byte, and prepared answers are judged as settled,
 * refused or not yet whole. No socket is opened; received data is plain strings, some cut short to
 * stand for a reply still arriving. The D-Bus answers are built by a small message writer below.
 */
#include "desktop/process/peer_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Joins the sockets of the entries into one string, each in brackets, so an entry that names none
// ("[]") differs from a list without entries (""). The runtime directory stands in for the user's
// own and matters for "unix:runtime=yes".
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
  // Without a runtime directory the entry is still well formed, but it names no socket.
  EXPECT_EQ(sockets_of("unix:runtime=yes", ""), "[]");
}

TEST(PeerWire, ABusSocketPathIsEscapedAndReadsBack) {
  EXPECT_EQ(bus_address_of_path("/run/user/1000/bus"), "unix:path=/run/user/1000/bus");
  // The first path holds characters that have a meaning in a bus address or must be escaped there;
  // the last holds bytes above 127. Reading the address back must give the same path.
  for (const char* path : {"/tmp/a b,c;d=e%f", "/run/user/1000/bus", "/tmp/\xc3\xa4"}) {
    EXPECT_EQ(sockets_of(bus_address_of_path(path)), std::string("[") + path + "]") << path;
  }
}

TEST(PeerWire, BusAuthenticationAsThisUser) {
  // The user id goes as the hex of its decimal digits: 1000 is the text "1000", bytes 31 30 30 30.
  // The length is given because the request starts with a zero byte, at which a plain literal
  // would end: 1 + 14 + 8 + 2 = 25.
  EXPECT_EQ(bus_auth_request(1000), std::string("\0AUTH EXTERNAL 31303030\r\n", 25));
  EXPECT_EQ(bus_auth_request(0), std::string("\0AUTH EXTERNAL 30\r\n", 19));
  struct Case {
    const char* received;
    // Whether a whole line has come, yes or no: "OK 0123" lacks its line end, so the wait goes on.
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

// A message as a bus writes it, in either byte order: the fixed header,
// header fields (each a code and a variant of one basic type, at a
// multiple of 8) and `body` bytes. `reply_to` 0 names no call answered.
struct BusMessage {
  // 'l' writes numbers least byte first; the writer treats other values as most byte first, for
  // which D-Bus uses 'B'.
  char endian = 'l';
  // The D-Bus message type: 2 a method's return, 3 an error, 4 a signal.
  uint8_t type = 2;
  uint32_t reply_to = 0;
  uint32_t body = 0;
};

// Builds the message in order, since each padding depends on the bytes written so far. With a
// reply the sender's field ends at byte 45, the signature runs from 48 to 55 and the reply serial
// from 56 to 64, so the fields' length is 48 and the body starts at 64.
std::string bus_message(const BusMessage& m) {
  std::string message{m.endian, static_cast<char>(m.type), '\0', '\1'};
  auto put = [&](uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      // Least byte first shifts by 0, 8, 16, 24; most byte first by 24, 16, 8, 0.
      const int shift = m.endian == 'l' ? 8 * i : 24 - 8 * i;
      message += static_cast<char>(value >> shift & 0xff);
    }
  };
  // The outer remainder keeps an aligned message as it is: at 45 bytes and a step of 8 it adds 3,
  // at 48 it adds none.
  auto pad = [&](size_t to) { message.append((to - message.size() % to) % to, '\0'); };
  put(m.body);
  // The message's own serial, which differs from the call it answers: a reader that matched this
  // number would find neither call 1 nor call 2.
  put(7);
  put(0);  // the fields' length, set below
  auto text_field = [&](char code, char type, const std::string& text) {
    pad(8);
    message += std::string{code, '\1', type, '\0'};
    // A signature carries a one-byte length, a string a four-byte one at a multiple of 4; both end
    // in a zero byte that the length leaves out.
    if (type == 'g') {
      message += static_cast<char>(text.size());
    } else {
      pad(4);
      put(static_cast<uint32_t>(text.size()));
    }
    message += text + '\0';
  };
  text_field(7, 's', "org.freedesktop.DBus");  // the sender, before what is looked for
  text_field(8, 'g', "s");
  if (m.reply_to != 0) {
    pad(8);
    message += std::string{5, '\1', 'u', '\0'};
    put(m.reply_to);
  }
  // Taken before the last padding, which D-Bus does not count in the fields' length. Only one byte
  // of it is filled in, so the fields must stay below 256 bytes.
  const std::string fields = m.endian == 'l' ? std::string{static_cast<char>(message.size() - 16), 0, 0, 0}
                                             : std::string{0, 0, 0, static_cast<char>(message.size() - 16)};
  message.replace(12, 4, fields);
  // The body starts at a multiple of 8 even when the fields end elsewhere; its bytes are filler,
  // as only their number matters here.
  pad(8);
  message.append(m.body, 'x');
  return message;
}

// Hello and GetId go together; the bus answers when GetId is answered, with
// the signals and the answer to Hello before it.
TEST(PeerWire, TheCallsAfterTheAnswerAreWholeAndTheSecondIsWaitedFor) {
  const std::string hello = bus_hello_request();
  ASSERT_EQ(hello.rfind("BEGIN\r\n", 0), 0u);
  // Drops the 7 bytes of "BEGIN\r\n"; binary messages follow it.
  std::string calls = hello.substr(7);
  std::vector<std::string> members;
  // Walks the calls one by one; 16 bytes are the least that hold the fixed header and the fields'
  // length.
  while (calls.size() >= 16) {
    EXPECT_EQ(calls.substr(0, 4), std::string("l\1\0\1", 4));
    // The serials 1 and 2 are what the prepared answers below refer to.
    EXPECT_EQ(static_cast<uint8_t>(calls[8]), members.size() + 1);  // its serial
    const uint32_t fields = static_cast<uint8_t>(calls[12]) | static_cast<uint8_t>(calls[13]) << 8;
    // Header and fields rounded up to a multiple of 8: 39 bytes of fields give (16 + 39 + 7) / 8 *
    // 8 = 56. The calls have no body, so the next one starts right there.
    const size_t whole = (16 + fields + 7) / 8 * 8;
    // Stops the test before a length past the end cuts a wrong piece.
    ASSERT_LE(whole, calls.size());
    const std::string call = calls.substr(0, whole);
    members.push_back(call.find("Hello") != std::string::npos   ? "Hello"
                      : call.find("GetId") != std::string::npos ? "GetId"
                                                                : "?");
    calls = calls.substr(whole);
  }
  EXPECT_EQ(members, (std::vector<std::string>{"Hello", "GetId"}));
  // Bytes left over would mean a call cut short or something after the second one.
  EXPECT_TRUE(calls.empty());

  const std::string line = "OK 0123456789abcdef0123456789abcdef\r\n";
  // The body sizes 13 and 37 are no multiples of 8 on purpose of the reader's step: messages
  // follow each other without padding, so it must go by the lengths it reads.
  const std::string to_hello = bus_message({'l', 2, 1, 13});
  const std::string signal = bus_message({'l', 4, 0, 20});
  const std::string to_get_id = bus_message({'l', 2, 2, 37});
  struct Case {
    const char* what;
    std::string received;
    // Whether the wait is over. A refused Hello or bytes that are no message end it at once; an
    // answer to Hello alone does not.
    bool answered;
    // Whether Hello got a proper return; an error in answer to GetId does not change that.
    bool replied;
  };
  const Case cases[] = {
      {"both answered", line + to_hello + signal + to_get_id, true, true},
      {"in the other byte order", line + bus_message({'B', 2, 1, 5}) + bus_message({'B', 2, 2, 9}),
       true, true},
      {"GetId refused: still an answer", line + to_hello + bus_message({'l', 3, 2, 30}), true, true},
      {"Hello refused", line + bus_message({'l', 3, 1, 30}), true, false},
      {"only Hello answered", line + to_hello + signal, false, false},
      {"GetId's answer not whole", line + to_hello + to_get_id.substr(0, to_get_id.size() - 1),
       false, false},
      {"no message", line + to_hello + "garbage!garbage!garbage!", true, false},
      {"nothing after the line", line, false, false},
  };
  for (const Case& c : cases) {
    bool replied = false;
    EXPECT_EQ(bus_hello_answered(c.received, replied), c.answered) << c.what;
    EXPECT_EQ(replied, c.replied) << c.what;
  }
}

// A "local" id tries the abstract socket ("@") before the file of the same path, a "unix" id the
// file alone. A bare number stands for a name under /tmp/.ICE-unix, and a "tcp" id names no local
// socket.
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
  // Only the comma splits; the ":" and "@" inside an id stay.
  const std::vector<std::string_view> ids = split_list("local/a:@/x,unix/a:/x", ',');
  EXPECT_EQ(ids, (std::vector<std::string_view>{"local/a:@/x", "unix/a:/x"}));
}

// The id the ICE library is given takes it to the socket checked first: a
// file found where the abstract name was free is named by the file's own id.
TEST(PeerWire, ASessionManagerIdIsNarrowedToTheSocketChecked) {
  struct Case {
    const char* id;
    const char* socket;
    const char* narrowed;
  } const cases[] = {
      {"local/host:/tmp/.ICE-unix/12", "/tmp/.ICE-unix/12", "unix/host:/tmp/.ICE-unix/12"},
      {"local/host:12", "/tmp/.ICE-unix/12", "unix/host:/tmp/.ICE-unix/12"},
      {"local/host:/tmp/.ICE-unix/12", "@/tmp/.ICE-unix/12", "local/host:/tmp/.ICE-unix/12"},
      {"local/host:@/tmp/.ICE-unix/12", "@/tmp/.ICE-unix/12", "local/host:@/tmp/.ICE-unix/12"},
      {"unix/host:12", "/tmp/.ICE-unix/12", "unix/host:12"},
  };
  // An id changes only if it is a "local" one and the socket checked is a file; it then becomes a
  // "unix" id with the full path. A "unix" id already leads to the file and stays as written.
  for (const Case& c : cases) EXPECT_EQ(ice_id_of_socket(c.id, c.socket), c.narrowed) << c.id;
}

// Where a display name says the X server listens, as libxcb reads it.
TEST(PeerWire, XDisplayNamesTheirServersAddress) {
  struct Case {
    const char* display;
    std::vector<std::string> sockets;
    std::string host;
    // 6000 plus the display number for a TCP host, so "localhost:10.0" gives 6010; 0 when the name
    // gives a local socket or cannot be read.
    int port;
  };
  // The abstract name comes before the file; a screen number such as ".1" changes neither.
  const std::vector<std::string> zero = {"@/tmp/.X11-unix/X0", "/tmp/.X11-unix/X0"};
  const Case cases[] = {
      {":0", zero, "", 0},
      {":0.1", zero, "", 0},
      {"unix:0", zero, "", 0},
      {"unix/host:0", zero, "", 0},
      {":12", {"@/tmp/.X11-unix/X12", "/tmp/.X11-unix/X12"}, "", 0},
      {"localhost:10.0", {}, "localhost", 6010},
      {"127.0.0.1:99", {}, "127.0.0.1", 6099},
      {"tcp/example.org:1", {}, "example.org", 6001},
      {"[::1]:2", {}, "::1", 6002},
      {"/run/x/socket", {"/run/x/socket"}, "", 0},
      {"/run/x/socket:3.0", {"/run/x/socket"}, "", 0},
      {"", {}, "", 0},
      {"0", {}, "", 0},
      {":", {}, "", 0},
      {":x", {}, "", 0},
      {"node::0", {}, "", 0},  // DECnet
  };
  for (const Case& c : cases) {
    const XServerAddress address = x_server_address(c.display);
    EXPECT_EQ(address.local_sockets, c.sockets) << c.display;
    EXPECT_EQ(address.host, c.host) << c.display;
    EXPECT_EQ(address.port, c.port) << c.display;
  }
}

TEST(PeerWire, TheConnectionSetUpAndItsAnswers) {
  for (const bool cookie : {false, true}) {
    SCOPED_TRACE(cookie ? "offering the cookie" : "offering no authentication");
    const std::string request = ice_setup_request(cookie);
    ASSERT_GE(request.size(), 24u);
    EXPECT_EQ(request.substr(0, 4), std::string("\0\1\0\0", 4));  // byte order: least first
    // set-up: one version, one authentication name or none
    EXPECT_EQ(request.substr(8, 4), std::string("\0\2\1", 3) + (cookie ? '\1' : '\0'));
    EXPECT_EQ(request.size() % 8, 0u);
    // The set-up starts at byte 8 and has a header of 8, so its length counts the units of 8 bytes
    // after byte 16.
    EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t>(request[12])), (request.size() - 16) / 8);
    // 0x12 is 18, the length of the name after it, in two bytes with the least first.
    EXPECT_EQ(request.find(std::string("\x12\0MIT-MAGIC-COOKIE-1", 20)) != std::string::npos,
              cookie);
  }

  const std::string reply = ice_auth_reply("0123456789abcdef");
  // The length 3 counts units of 8 after the first 8 bytes: one that holds the data's size, 0x10,
  // and two with the 16 bytes of data.
  EXPECT_EQ(reply, std::string("\0\4\0\0\3\0\0\0\x10\0\0\0\0\0\0\0", 16) + "0123456789abcdef");
  EXPECT_EQ(ice_auth_reply("abc").size(), 24u);  // the data padded to eight

  const std::string msb_first("\0\1\1\0\0\0\0\0", 8);
  // The third byte tells the peer's byte order, 1 for most first and 0 for least first; lengths in
  // what follows are read by it.
  const std::string lsb_first("\0\1\0\0\0\0\0\0", 8);
  // A demand to authenticate with eight bytes of data, in each byte order.
  const std::string msb_auth = std::string("\0\3\0\0\0\0\0\1", 8) + std::string(8, 'a');
  const std::string lsb_auth = std::string("\0\3\0\0\1\0\0\0", 8) + std::string(8, 'a');
  // Its length is zero and so reads the same in both byte orders, which lets both cases below use
  // it.
  const std::string reply_msg("\0\6\0\0\0\0\0\0", 8);
  struct Case {
    std::string received;
    // Which message after the byte order is judged: 0 the first, 1 the one after it. With 1 and
    // only the demand received, the answer is still pending.
    size_t index;
    IceSetupAnswer answer;
  };
  const Case cases[] = {
      {msb_first + std::string("\0\6\0\0\0\0\0\1", 8) + std::string(8, 'v'), 0,
       IceSetupAnswer::Accepted},
      {msb_first + msb_auth, 0, IceSetupAnswer::AuthRequired},
      {lsb_first + lsb_auth, 0, IceSetupAnswer::AuthRequired},
      {msb_first + std::string("\0\0\0\0\0\0\0\0", 8), 0, IceSetupAnswer::Refused},
      {msb_first + std::string("\0\10\0\0\0\0\0\0", 8), 0, IceSetupAnswer::NoIce},
      {msb_first + std::string("\1\6\0\0\0\0\0\0", 8), 0, IceSetupAnswer::NoIce},
      {std::string(16, 'x'), 0, IceSetupAnswer::NoIce},
      // the answer after the cookie: read past the whole demand before it
      {msb_first + msb_auth + reply_msg, 1, IceSetupAnswer::Accepted},
      {lsb_first + lsb_auth + reply_msg, 1, IceSetupAnswer::Accepted},
      {msb_first + msb_auth, 1, IceSetupAnswer::Pending},
      {msb_first + msb_auth.substr(0, 12), 0, IceSetupAnswer::Pending},  // not yet whole
      {msb_first + std::string("\0\6", 2), 0, IceSetupAnswer::Pending},
      {"", 0, IceSetupAnswer::Pending},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ice_setup_answer(c.received, c.index), c.answer)
        << c.received.size() << " bytes, message " << c.index;
  }
}

}  // namespace
}  // namespace tavik
