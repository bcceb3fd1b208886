/*
 * Turns a hook body into a ClaudeEvent, or into a member name and a reason word for the first
 * fault found. The body is parsed as JSON, its type is read, then the members are checked and
 * stored one after the other. This works on a local event, which reaches the caller only when
 * everything has passed.
 */
#include "assistant/claude_event.h"

#include <optional>

#include "core/field_error.h"
#include "core/json.h"
#include "core/text_helpers.h"

namespace vormelind {
namespace {

// The limits are inclusive and count bytes: a message of 24 umlauts, two bytes each in UTF-8, fits
// into 48, while 25 of them are too long.
constexpr size_t kMaxSessionBytes = 16;
constexpr size_t kMaxProjectBytes = 24;
constexpr size_t kMaxMessageBytes = 48;

// Both members are views, and the field can point at a key inside the parsed document, so a
// Failure must be used while that Json still exists.
struct Failure {
  std::string_view field;
  std::string_view reason;
};

bool is_session_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// A shown text: bounded, printable, UTF-8.
std::optional<std::string_view> check_text(std::string_view text, size_t max_bytes) {
  if (text.size() > max_bytes) return "too_long";
  if (has_control_byte(text) || !is_valid_utf8(text)) return "invalid";
  return std::nullopt;
}

std::optional<Failure> check_member(std::string_view name, const Json& value,
                                    ClaudeHookType type, ClaudeEvent& event) {
  if (name == "message") {
    // A null message counts as none given; null for another known member is a type error.
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) return Failure{name, "type"};
    const std::string& text = value.get_ref<const std::string&>();
    if (auto reason = check_text(text, kMaxMessageBytes)) return Failure{name, *reason};
    event.message = text;
  } else if (name == "session") {
    if (!value.is_string()) return Failure{name, "type"};
    const std::string& id = value.get_ref<const std::string&>();
    // An empty id is refused, but the member may be left out, and then event.session stays empty.
    if (id.empty()) return Failure{name, "empty"};
    if (id.size() > kMaxSessionBytes) return Failure{name, "too_long"};
    for (char c : id) {
      if (!is_session_byte(c)) return Failure{name, "invalid"};
    }
    event.session = id;
  } else if (name == "project") {
    if (!value.is_string()) return Failure{name, "type"};
    const std::string& text = value.get_ref<const std::string&>();
    if (auto reason = check_text(text, kMaxProjectBytes)) return Failure{name, *reason};
    event.project = text;
  } else if (name == "result") {
    if (!value.is_string()) return Failure{name, "type"};
    if (type != ClaudeHookType::Building && type != ClaudeHookType::Testing) {
      return Failure{name, "not_allowed"};
    }
    const std::string& word = value.get_ref<const std::string&>();
    if (word == "passed") {
      event.result = HookResult::Passed;
    } else if (word == "failed") {
      event.result = HookResult::Failed;
    } else {
      return Failure{name, "range"};
    }
  } else if (name != "type") {
    // One unknown member refuses the whole event; "type" passes because check_event has already
    // read it.
    return Failure{name, "unknown"};
  }
  return std::nullopt;
}

std::optional<Failure> check_event(const Json& root, ClaudeEvent& event) {
  // The type is read before the walk, wherever it stands in the body, because whether a result is
  // allowed depends on it.
  const Json* type = json_member(root, "type");
  if (!json_is_string(type)) return Failure{"type", "type"};
  if (!parse_claude_hook_type(type->get_ref<const std::string&>(), &event.type)) {
    return Failure{"type", "range"};
  }
  // The first failing member in document order wins.
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (auto failure = check_member(it.key(), it.value(), event.type, event)) return failure;
  }
  return std::nullopt;
}

}  // namespace

bool parse_claude_event(std::string_view body, ClaudeEvent* event_out, std::string* field_out,
                        std::string* reason_out) {
  Json root;
  // The JSON layer refuses a body that is not UTF-8 as a whole, so a text cut
  // inside a character answers as invalid JSON.
  if (json_parse(body, root) != JsonError::None || !root.is_object()) {
    store_field_error(field_out, reason_out, "", "invalid_json");
    return false;
  }
  ClaudeEvent event;
  if (const std::optional<Failure> failure = check_event(root, event)) {
    store_field_error(field_out, reason_out, failure->field, failure->reason);
    return false;
  }
  if (event_out != nullptr) *event_out = std::move(event);
  return true;
}

bool is_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t continuation = 0;
    if (lead < 0x80) {
      continuation = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      continuation = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation = 3;
    } else {
      // A stray continuation byte (0x80 to 0xBF), 0xC0, 0xC1 and everything above 0xF4 cannot
      // start a character.
      return false;
    }
    ++i;
    // Both loops move i, so afterwards it stands on the next lead byte. For C3 BC, the letter ü,
    // C3 asks for one more byte, BC is in range, and i has moved by two.
    for (size_t k = 0; k < continuation; ++k, ++i) {
      if (i >= text.size()) return false;  // cut short
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80 || byte > 0xBF) return false;
    }
  }
  return true;
}

}  // namespace vormelind
