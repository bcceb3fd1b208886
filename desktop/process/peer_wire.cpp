/*
 * Builds and reads the bytes and address strings of D-Bus, ICE and X display names, without doing
 * any input or output itself. Address functions turn an address into socket names in the form
 * LocalPeer::connect takes, with '@' for abstract ones. Request functions return bytes to send,
 * and their answer functions are given everything received so far, from the first byte, and report
 * that more is needed until a decision is possible. No state is kept between calls. For a bus the
 * order is the auth request, its answer, then the hello request and its answer; for ICE it is the
 * setup, then a cookie reply if one is demanded.
 */
#include "desktop/process/peer_wire.h"

#include <cctype>
#include <cstdint>

namespace tavik {

namespace {

constexpr std::string_view kUnixTransport = "unix";
constexpr std::string_view kRuntimeBusName = "/bus";
constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kLineEnd = "\r\n";

// D-Bus message layout (little-endian as written here).
constexpr char kLittleEndian = 'l';
constexpr char kBigEndian = 'B';
constexpr uint8_t kMethodCall = 1;
constexpr uint8_t kMethodReturn = 2;
constexpr uint8_t kError = 3;
// Byte order, type, flags and version take one byte each; body length, serial and fields' length
// take four each: 4 + 12 = 16.
constexpr size_t kFixedHeaderBytes = 16;
constexpr uint8_t kFieldPath = 1;
constexpr uint8_t kFieldInterface = 2;
constexpr uint8_t kFieldMember = 3;
constexpr uint8_t kFieldReplySerial = 5;
constexpr uint8_t kFieldDestination = 6;
// Serials must not be 0, and they differ so that a reply can be matched to its call.
constexpr uint32_t kHelloSerial = 1;
constexpr uint32_t kGetIdSerial = 2;
constexpr std::string_view kBusName = "org.freedesktop.DBus";
constexpr std::string_view kBusPath = "/org/freedesktop/DBus";

// ICE: minor opcodes of the core protocol (major 0).
constexpr uint8_t kIceError = 0;
constexpr uint8_t kIceByteOrder = 1;
constexpr uint8_t kIceConnectionSetup = 2;
constexpr uint8_t kIceAuthRequired = 3;
constexpr uint8_t kIceAuthReply = 4;
constexpr uint8_t kIceConnectionReply = 6;
constexpr uint8_t kIceLsbFirst = 0;
// ICE length fields count units of 8 bytes after these first 8, which is why the builders subtract
// this from the larger headers.
constexpr size_t kIceHeaderBytes = 8;
constexpr size_t kIceSetupHeaderBytes = 16;
constexpr size_t kIceAuthHeaderBytes = 16;
constexpr std::string_view kIceSocketFolder = "/tmp/.ICE-unix/";

// Bytes D-Bus addresses may carry unescaped.
bool plain_address_byte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '/' ||
         c == '\\' || c == '.' || c == '*';
}

int hex_value(char c) {
  // Capital digits are accepted too; anything that is no hex digit gives -1.
  const size_t at = kHexDigits.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (plain_address_byte(text[i])) {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%2f" gives 2 * 16 + 15 = 47, a '/', while "%2" at the end fails.
    // On failure out holds what was decoded so far.
    if (text[i] != '%' || i + 2 >= text.size()) return false;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

void put_u32(std::string& out, uint32_t value) {
  // Lowest byte first, whatever the machine's own order: 110 becomes 6e 00 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift & 0xff);
}

void put_u16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void pad_to(std::string& out, size_t multiple) {
  while (out.size() % multiple != 0) out += '\0';
}

uint32_t read_u32(std::string_view bytes, size_t at, bool little) {
  // The caller must make sure that four bytes exist at this position. The highest byte is taken
  // first, so little-endian input is read backwards.
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<uint8_t>(bytes[at + static_cast<size_t>(little ? 3 - i : i)]);
    value = value << 8 | byte;
  }
  return value;
}

// One header field: its code, then a variant of one basic type.
void put_field(std::string& out, uint8_t code, char type, std::string_view value) {
  // Alignment counts from the start of the message, so out must hold exactly one message from its
  // first byte, with nothing in front of it.
  pad_to(out, 8);
  out += static_cast<char>(code);
  // A variant carries its signature first: a length of 1, the type letter and a NUL.
  out += '\1';
  out += type;
  out += '\0';
  pad_to(out, 4);
  // The length leaves out the NUL that follows the bytes.
  put_u32(out, static_cast<uint32_t>(value.size()));
  out += value;
  out += '\0';
}

// An ICE STRING: its length, the bytes, padding to four.
void put_ice_string(std::string& out, std::string_view text) {
  // Padding is measured from the string's own start and includes the two length bytes: "1.0" takes
  // 2 + 3 bytes and is padded to 8.
  const size_t start = out.size();
  put_u16(out, static_cast<uint16_t>(text.size()));
  out += text;
  while ((out.size() - start) % 4 != 0) out += '\0';
}

}  // namespace

std::vector<std::string_view> split_list(std::string_view text, char separator) {
  // Gives at least one part: empty text yields one empty part, and "a,,b" yields three. The parts
  // are views, valid only while the text they were cut from lives.
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<BusAddressEntry> bus_address_entries(std::string_view address) {
  std::vector<BusAddressEntry> entries;
  for (std::string_view text : split_list(address, ';')) {
    // Empty entries, as left by a trailing ';', are skipped, but one malformed entry makes the
    // whole address count as unreadable.
    if (text.empty()) continue;
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    BusAddressEntry entry;
    entry.text = std::string(text);
    entry.transport = std::string(text.substr(0, colon));
    const std::string_view keys = text.substr(colon + 1);
    // A transport without keys, such as "autolaunch:", is valid; splitting the empty text would
    // give one empty pair and reject it.
    if (!keys.empty()) {
      for (std::string_view pair : split_list(keys, ',')) {
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) return {};
        std::string value;
        if (!unescape(pair.substr(equals + 1), value)) return {};
        // Keys keep their order and duplicates, so a reader going from the front finds the first
        // one.
        entry.keys.emplace_back(std::string(pair.substr(0, equals)), std::move(value));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string bus_entry_socket(const BusAddressEntry& entry, std::string_view runtime_folder) {
  if (entry.transport != kUnixTransport) return {};
  // The first usable key decides, and keys with an empty value are passed over. The result is
  // empty when this entry offers no local socket to connect to.
  for (const auto& [key, value] : entry.keys) {
    if (key == "path" && !value.empty()) return value;
    if (key == "abstract" && !value.empty()) return "@" + value;
    if (key == "runtime" && value == "yes" && !runtime_folder.empty()) {
      return std::string(runtime_folder) + std::string(kRuntimeBusName);
    }
  }
  return {};  // "tmpdir" and "dir" are for listening only
}

std::string bus_address_of_path(std::string_view path) {
  std::string address = "unix:path=";
  for (char c : path) {
    // The reverse of unescape: a space (0x20) becomes "%20". The unsigned casts below keep bytes
    // from 0x80 up from giving a negative index.
    if (plain_address_byte(c)) {
      address += c;
      continue;
    }
    address += '%';
    address += kHexDigits[static_cast<uint8_t>(c) >> 4];
    address += kHexDigits[static_cast<uint8_t>(c) & 0xf];
  }
  return address;
}

std::string bus_auth_request(uid_t uid) {
  // The protocol wants one NUL byte before the first command.
  std::string request(1, '\0');
  request += "AUTH EXTERNAL ";
  // EXTERNAL carries the decimal user id with each digit's character in hex: 1000 becomes
  // "31303030".
  for (char digit : std::to_string(uid)) {
    request += kHexDigits[static_cast<uint8_t>(digit) >> 4];
    request += kHexDigits[static_cast<uint8_t>(digit) & 0xf];
  }
  return request + std::string(kLineEnd);
}

bool bus_auth_answered(std::string_view received, bool& accepted) {
  const size_t end = received.find(kLineEnd);
  // Until the line is complete, accepted is left untouched, so read it only after a true result.
  if (end == std::string_view::npos) return false;
  // Any other reply, such as REJECTED, is an answer too, but not an acceptance.
  accepted = received.substr(0, 3) == "OK ";
  return true;
}

namespace {

// A call to the bus itself, without arguments.
std::string bus_call(uint32_t serial, std::string_view member) {
  std::string message;
  message += kLittleEndian;
  message += static_cast<char>(kMethodCall);
  message += '\0';  // flags
  message += '\1';  // protocol version
  put_u32(message, 0);  // no body
  put_u32(message, serial);
  put_u32(message, 0);  // the fields' length, set below
  put_field(message, kFieldPath, 'o', kBusPath);
  put_field(message, kFieldDestination, 's', kBusName);
  put_field(message, kFieldInterface, 's', kBusName);
  put_field(message, kFieldMember, 's', member);
  // Taken before the final padding, which the length must not include. For "Hello" the fields end
  // at byte 126, so the length is 110, and padding brings the message to 128.
  const auto fields = static_cast<uint32_t>(message.size() - kFixedHeaderBytes);
  for (size_t i = 0; i < 4; ++i) message[12 + i] = static_cast<char>(fields >> (8 * i));
  pad_to(message, 8);
  return message;
}

// The serial a message answers, from its header fields; 0 when it names
// none or a field is of a type a bus does not put there.
uint32_t reply_serial(std::string_view message, bool little) {
  // The message must reach at least this end; bus_hello_answered passes exactly the fixed header
  // and the fields.
  const size_t end = kFixedHeaderBytes + read_u32(message, 12, little);
  size_t at = kFixedHeaderBytes;
  // A field needs four bytes for its code and signature before any of it may be read.
  while (at + 4 <= end) {
    const auto code = static_cast<uint8_t>(message[at]);
    if (message[at + 1] != '\1') return 0;  // a signature of one type
    const char type = message[at + 2];
    at += 4;
    if (at >= end) return 0;
    if (type == 'g') {
      // A signature value has a one-byte length, no alignment, and a final NUL.
      at += 1 + static_cast<uint8_t>(message[at]) + 1;
    } else if (type == 'u' || type == 'o' || type == 's') {
      // Numbers and string lengths sit on multiples of 4, so 21 moves on to 24.
      at = (at + 3) / 4 * 4;
      if (at + 4 > end) return 0;
      const uint32_t value = read_u32(message, at, little);
      if (type == 'u' && code == kFieldReplySerial) return value;
      // Added in 64 bits, so that a huge length moves past the end and stops the loop instead of
      // wrapping round.
      at += type == 'u' ? 4 : 4 + static_cast<uint64_t>(value) + 1;
    } else {
      return 0;
    }
    // Each field starts on a multiple of 8, matching the padding in put_field.
    at = (at + 7) / 8 * 8;
  }
  return 0;
}

}  // namespace

std::string bus_hello_request() {
  // BEGIN ends the authentication, so this may go out only after an accepted answer. Hello must be
  // the first call on a bus connection; GetId can follow without waiting for its reply. Each call
  // is built in a string of its own, so the text line does not shift its alignment.
  return "BEGIN" + std::string(kLineEnd) + bus_call(kHelloSerial, "Hello") +
         bus_call(kGetIdSerial, "GetId");
}

bool bus_hello_answered(std::string_view received, bool& replied) {
  replied = false;
  // The buffer still starts with the line that answered the authentication; messages begin after
  // it.
  const size_t line_end = received.find(kLineEnd);
  if (line_end == std::string_view::npos) return false;
  std::string_view rest = received.substr(line_end + kLineEnd.size());
  // Signals (NameAcquired) and the answer to Hello come first.
  for (;;) {
    if (rest.size() < kFixedHeaderBytes) return false;
    // No D-Bus message starts like this. The result is final, and replied stays false.
    if (rest[0] != kLittleEndian && rest[0] != kBigEndian) return true;
    const bool little = rest[0] == kLittleEndian;
    const uint64_t fields = read_u32(rest, 12, little);
    const uint64_t body = read_u32(rest, 4, little);
    // The header is padded to 8 bytes but the body is not: 110 bytes of fields and no body give
    // (16 + 110 + 7) / 8 * 8 = 128. The sum is made in 64 bits, so large lengths cannot wrap.
    const uint64_t whole = (kFixedHeaderBytes + fields + 7) / 8 * 8 + body;
    if (rest.size() < whole) return false;
    const auto type = static_cast<uint8_t>(rest[1]);
    // An error in answer to GetId counts as a reply as well, since it shows that the bus is
    // handling calls.
    if (type == kMethodReturn || type == kError) {
      const uint32_t answers = reply_serial(rest.substr(0, kFixedHeaderBytes + fields), little);
      if (answers == kGetIdSerial) {
        replied = true;
        return true;
      }
      if (answers == kHelloSerial && type == kError) return true;  // refused
    }
    // Signals and the successful reply to Hello are stepped over whole.
    rest.remove_prefix(whole);
  }
}

std::vector<std::string> ice_id_sockets(std::string_view network_id) {
  const size_t slash = network_id.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view transport = network_id.substr(0, slash);
  // Searched from behind the transport, so the host lies between the two marks:
  // "local/host:/tmp/.ICE-unix/9".
  const size_t colon = network_id.find(':', slash + 1);
  if (colon == std::string_view::npos || colon + 1 == network_id.size()) return {};
  const std::string port(network_id.substr(colon + 1));
  const bool local = transport == "local";
  if (!local && transport != kUnixTransport) return {};
  // An abstract name fits only the "local" transport; with "unix" it gives no socket.
  if (port.front() == '@') return local ? std::vector<std::string>{port} : std::vector<std::string>{};
  // A bare name such as "9" is looked up in the usual ICE folder.
  const std::string path = port.front() == '/' ? port : std::string(kIceSocketFolder) + port;
  // "local" stands for both kinds of socket, with the abstract one first; ice_id_of_socket relies
  // on that order.
  if (local) return {"@" + path, path};
  return {path};
}

std::string ice_id_of_socket(std::string_view network_id, const std::string& socket) {
  // The library tries the first itself, and keeps the id's cookie.
  const std::vector<std::string> sockets = ice_id_sockets(network_id);
  // An id that yields no sockets is also returned unchanged, so past this point both the slash and
  // the colon are known to exist.
  if (sockets.empty() || sockets.front() == socket) return std::string(network_id);
  const size_t slash = network_id.find('/');
  const size_t colon = network_id.find(':', slash + 1);
  const std::string host(network_id.substr(slash + 1, colon - slash - 1));
  // Names the transport that leads to just this socket: "local/host:/tmp/.ICE-unix/9" with the
  // plain path becomes "unix/host:/tmp/.ICE-unix/9". The socket must not be empty, as its first
  // character is read.
  return (socket.front() == '@' ? "local/" : std::string(kUnixTransport) + "/") + host + ":" +
         socket;
}

std::string ice_setup_request(bool offer_cookie) {
  std::string request;
  // Two messages go out together: an 8-byte ByteOrder, then the ConnectionSetup in the order it
  // announces.
  request += '\0';
  request += static_cast<char>(kIceByteOrder);
  request += static_cast<char>(kIceLsbFirst);
  request += '\0';
  put_u32(request, 0);
  std::string extra;
  put_ice_string(extra, "Quillop");
  put_ice_string(extra, "1.0");
  if (offer_cookie) put_ice_string(extra, kIceCookieName);
  put_u16(extra, 1);  // the one version offered: 1.0
  put_u16(extra, 0);
  // The length is counted in whole units of 8 bytes, so the variable part must be filled up before
  // it is measured.
  pad_to(extra, 8);
  request += '\0';
  request += static_cast<char>(kIceConnectionSetup);
  request += '\1';  // versions
  request += offer_cookie ? '\1' : '\0';  // authentication names
  // Without a cookie the two strings take 12 and 8 bytes and the version 4, so the length is (16 -
  // 8 + 24) / 8 = 4.
  put_u32(request, static_cast<uint32_t>((kIceSetupHeaderBytes - kIceHeaderBytes + extra.size()) / 8));
  request += '\0';  // authentication not demanded
  request.append(7, '\0');
  return request + extra;
}

std::string ice_auth_reply(std::string_view cookie) {
  // The padded copy sets the message length, while the cookie's own size goes into its length
  // field: 16 bytes give (16 - 8 + 16) / 8 = 3 units and a size of 16.
  std::string data(cookie);
  pad_to(data, 8);
  std::string reply;
  reply += '\0';
  reply += static_cast<char>(kIceAuthReply);
  reply.append(2, '\0');
  put_u32(reply, static_cast<uint32_t>((kIceAuthHeaderBytes - kIceHeaderBytes + data.size()) / 8));
  put_u16(reply, static_cast<uint16_t>(cookie.size()));
  reply.append(6, '\0');
  return reply + data;
}

IceSetupAnswer ice_setup_answer(std::string_view received, size_t index) {
  // The server's own ByteOrder message comes first and is not counted in index: 0 asks for the
  // first message after it, 1 for the one that follows a cookie reply.
  if (received.size() < kIceHeaderBytes) return IceSetupAnswer::Pending;
  if (received[0] != 0 || received[1] != static_cast<char>(kIceByteOrder)) {
    return IceSetupAnswer::NoIce;
  }
  // Lengths are read in the server's byte order, which may differ from the one sent.
  const bool little = received[2] == static_cast<char>(kIceLsbFirst);
  size_t at = kIceHeaderBytes;
  for (size_t seen = 0;; ++seen) {
    if (received.size() < at + kIceHeaderBytes) return IceSetupAnswer::Pending;
    // A length of 2 units makes a message of 8 + 16 = 24 bytes.
    const uint64_t end = at + kIceHeaderBytes + uint64_t{read_u32(received, at + 4, little)} * 8;
    if (received.size() < end) return IceSetupAnswer::Pending;
    // A major opcode other than 0 belongs to another protocol on top of ICE, which has no place
    // during setup.
    if (received[at] != 0) return IceSetupAnswer::NoIce;
    if (seen == index) {
      switch (static_cast<uint8_t>(received[at + 1])) {
        case kIceConnectionReply:
          return IceSetupAnswer::Accepted;
        case kIceError:
          return IceSetupAnswer::Refused;
        case kIceAuthRequired:
          return IceSetupAnswer::AuthRequired;
        default:
          return IceSetupAnswer::NoIce;
      }
    }
    at = static_cast<size_t>(end);
  }
}

namespace {

constexpr std::string_view kXSocketFolder = "/tmp/.X11-unix/X";
constexpr int kXTcpPort = 6000;

// "N" or "N.S": the display's number, or -1.
int x_display_number(std::string_view text) {
  // The screen part is dropped: "10.0" gives 10.
  text = text.substr(0, text.find('.'));
  // Five digits at most, so the number always fits an int.
  if (text.empty() || text.size() > 5) return -1;
  int number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

XServerAddress x_server_address(std::string_view display) {
  XServerAddress address;
  // The last colon counts, because IPv6 hosts contain colons themselves: "[::1]:0".
  const size_t colon = display.rfind(':');
  if (!display.empty() && display.front() == '/') {  // a socket's own path
    const bool numbered = colon != std::string_view::npos &&
                          display.find('/', colon) == std::string_view::npos &&
                          x_display_number(display.substr(colon + 1)) >= 0;
    // A trailing display number is not part of the file name: "/tmp/x:0" gives "/tmp/x". A colon
    // followed by a slash or by something other than a number is left in the path.
    address.local_sockets.emplace_back(numbered ? display.substr(0, colon) : display);
    return address;
  }
  // Here and below, an address without sockets and with port 0 means that there is nothing to try.
  if (colon == std::string_view::npos) return address;
  const int number = x_display_number(display.substr(colon + 1));
  if (number < 0) return address;
  std::string_view host = display.substr(0, colon);
  std::string_view protocol;
  if (const size_t slash = host.find('/'); slash != std::string_view::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  if (!host.empty() && host.back() == ':') return address;  // DECnet
  // ":0", "unix:0" and "unix/host:0" all mean this machine's sockets.
  const bool local = protocol == kUnixTransport ||
                     (protocol.empty() && (host.empty() || host == kUnixTransport));
  if (local) {
    const std::string path = std::string(kXSocketFolder) + std::to_string(number);
    address.local_sockets = {"@" + path, path};
    return address;
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") {
    return address;
  }
  // Name lookup takes an IPv6 address without its brackets.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (host.empty()) return address;
  address.host = std::string(host);
  // Display 10 on a host listens on port 6010.
  address.port = kXTcpPort + number;
  return address;
}

}  // namespace tavik
