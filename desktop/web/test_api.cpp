/*
 * Lets a test drive the running character over HTTP and read back what it did. handle_test_api
 * checks the credentials, then serves GET for the state, the heard record and the current picture,
 * and POST for commands, which run_command applies to the Tavik shell. A command's arguments come
 * from TestParams, where a missing or mistyped value turns into a default. Opening the menu or the
 * about box is queued to the event loop, so that the answer goes out first. The state functions
 * gather into one JSON document what the shell, window, tray and listener hold.
 */
#include "desktop/web/test_api.h"

#include <QCursor>
#include <QPoint>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/app.h"
#include "core/mood_words.h"
#include "core/text_helpers.h"
#include "core/version.h"
#include "desktop/tray/menu_commands.h"
#include "desktop/window/monitor_info.h"
#include "desktop/web/png_encoder.h"
#include "desktop/tavik.h"
#include "platform/audio_service.h"
#include "platform/millis_origin.h"
#include "webapi/web_api.h"

namespace tavik {
namespace {

using vormelind::Json;

constexpr const char* kDefaultSay = "Huhu!";
constexpr int32_t kDefaultSayMs = 5000;
constexpr size_t kPcmDigits = 4;
constexpr uint32_t kForcedMoodMs = 600000;

// Saturates a 64-bit result, so that a huge coordinate from a test ends at the int32_t limit
// instead of wrapping to the other side.
int32_t clamp32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// A duration in ms: negative counts as none.
uint32_t duration_ms(int32_t value) { return value < 0 ? 0 : static_cast<uint32_t>(value); }

const char* tray_word(int32_t icon_id) {
  if (icon_id == static_cast<int32_t>(TrayState::Waiting)) return "waiting";
  if (icon_id == static_cast<int32_t>(TrayState::Hidden)) return "hidden";
  return "normal";
}

// The menu opens where the mouse is, once this request has been answered:
// its own loop would hold the answer back until it closes.
void open_or_close_menu(Tavik& shell, const TestParams& params) {
  shell.tray.menu_mode = params.integer("theme", 1);
  if (!params.boolean("on", true)) {
    shell.tray.close_menu();
    return;
  }
  // The lambda holds a reference to the shell, which must outlive the queued call; the mouse is
  // read when it runs, not when the request came.
  QTimer::singleShot(0, [&shell] {
    QPoint at = QCursor::pos();
    shell.tray.show_menu(at.x(), at.y());
  });
}

// A command that opens a modal box runs once this request has been
// answered, as the menu runs it; inside the request its loop would hold
// every other answer back until the box closes.
void run_command_by_id(Tavik& shell, int32_t id) {
  if (id != command_id(MenuCommand::show_about)) {
    run_menu_command(shell, id);
    return;
  }
  // `id` is captured by copy, since this function has returned by the time the timer fires.
  QTimer::singleShot(0, [&shell, id] { run_menu_command(shell, id); });
}

vormelind::ApiResponse not_found() { return vormelind::error_response(404, "not_found"); }

Json stretches_json(const std::vector<HeardStretch>& stretches) {
  Json list = Json::array();
  for (const HeardStretch& stretch : stretches) {
    list.push_back(Json::array({int64_t{stretch.from_ms}, int64_t{stretch.to_ms}}));
  }
  return list;
}

// The bits are independent and the words come in table order: kAwayMoving and kAwayUser together
// give ["user", "moving"].
Json away_words(uint32_t flags) {
  static constexpr struct {
    uint32_t flag;
    const char* word;
  } kWords[] = {{kAwayUser, "user"},
                {kAwayFullscreen, "fullscreen"},
                {kAwayMonitor, "monitor"},
                {kAwayMoving, "moving"}};
  Json words = Json::array();
  for (const auto& entry : kWords) {
    if ((flags & entry.flag) != 0) words.push_back(entry.word);
  }
  return words;
}

void add_monitor(Json& document, const CharacterWindow& window) {
  std::vector<MonitorInfo> monitors = list_monitors();
  int32_t nearest = nearest_monitor(window.anchor_x(), window.anchor_y() - 1, monitors);
  // No monitor found: the "dpi", "monitor" and "work" keys are then absent, not null.
  if (nearest < 0) return;
  const MonitorInfo& monitor = monitors[static_cast<size_t>(nearest)];
  document["dpi"] = monitor.dpi;
  document["monitor"] = monitor.device;
  put_int_array(document, "work",
                {monitor.work.left, monitor.work.top, monitor.work.right, monitor.work.bottom});
}

// Runs a tick and a refresh before reading the pixels, so that the picture shows the state at the
// request and not that of an earlier frame. Without pixels or a size, encode_png gives an empty
// body.
vormelind::ApiResponse frame_png(Tavik& shell) {
  shell.app.tick();
  shell.runtime.refresh_now();
  const CharacterWindow& window = shell.window;
  vormelind::ApiResponse answer;
  answer.content_type = "image/png";
  answer.body = encode_png(window.pixels().data(), window.width(), window.height());
  return answer;
}

// The commands that answer 400 on a bad parameter give false.
bool run_command(Tavik& shell, const std::string& command, const TestParams& params,
                 uint32_t now) {
  vormelind::App& app = shell.app;
  CharacterWindow& window = shell.window;
  int32_t scale = window.scale();
  const WindowGeometry& geometry = window.geometry();
  if (command == "tap") {
    // x and y are given in image pixels, so a test need not know the window's scale or margins.
    window.simulate_press(image_to_window(geometry.margin_x, scale, params.integer("x", 32)),
                          image_to_window(geometry.margin_top, scale, params.integer("y", 42)),
                          duration_ms(params.integer("ms", 60)));
  } else if (command == "rub") {
    window.simulate_shake(clamp32(int64_t{geometry.margin_x} + int64_t{24} * scale));
  } else if (command == "say") {
    std::string text = params.text("text", kDefaultSay);
    app.say(text.c_str(), duration_ms(params.integer("ms", kDefaultSayMs)), false);
  } else if (command == "drag") {
    window.simulate_drag(params.integer("dx", 0), params.integer("dy", 0));
  } else if (command == "hide") {
    if (params.boolean("on", true)) {
      // Only the kAwayUser bit changes, so that other reasons for being away survive.
      shell.away_flags |= kAwayUser;
    } else {
      shell.away_flags &= ~kAwayUser;
    }
  } else if (command == "mood") {
    vormelind::Mood mood;
    // An unknown or missing word must leave here, before `mood`, which has no initial value, is
    // used.
    if (!vormelind::parse_mood(vormelind::whole_c_str(params.text("mood", "")), &mood)) return false;
    app.set_mood(mood, kForcedMoodMs, params.boolean("animate", false));
  } else if (command == "play") {
    if (app.current_page() != 0) app.show_page(0);
    app.view().animator().play_clip(static_cast<uint16_t>(params.integer("animation", 0)), now);
  } else if (command == "carry") {
    app.view().set_drag(params.boolean("on", false), params.integer("dx", 0),
                        params.integer("dy", 0), now);
  } else if (command == "sound") {
    const std::vector<int16_t> samples = decode_pcm(params.text("pcm", ""));
    // The pointer is good only during this call, as `samples` ends with the branch; the length
    // counts samples, not bytes.
    shell.music.feed_pcm(samples.data(), static_cast<uint32_t>(samples.size()),
                         params.boolean("own", false));
  } else if (command == "clock") {
    step_test_clock(params, now, sim::sim_options());
  } else if (command == "freeze") {
    app.view().set_frozen(params.boolean("on", true));
  } else if (command == "weather") {
    std::string error;
    return vormelind::apply_weather_spec(app, params.text("spec", "").c_str(), error);
  } else if (command == "fireworks") {
    app.view().start_fireworks(now);
  } else if (command == "celebrate") {
    app.view().renderer().start_confetti(now);
    app.view().animator().hop(now);
    // Sets the last draw back by a second, so that the gap to `now` is 1000 ms. The unsigned
    // subtraction wraps when `now` is below 1000, and the gap taken the same way is still 1000.
    app.view().set_last_draw_ms(now - 1000);
  } else if (command == "command") {
    run_command_by_id(shell, params.integer("id", 0));
  } else if (command == "quit") {
    shell.quit(params.boolean("now", false));
  } else if (command == "intro") {
    shell.hints.intro_step = 0;
  } else if (command == "moment") {
    shell.away_flags |= kAwayMoving;
    shell.restart_pending = true;
  } else if (command == "menu") {
    open_or_close_menu(shell, params);
  } else if (command == "idle") {
    // The end-to-end runs see the idle user's watch without waiting a minute.
    int32_t ms = params.integer("ms", static_cast<int32_t>(kRecentInputMs));
    // Refused before the cast, which would turn -1 into 4294967295 ms, some 49 days.
    if (ms <= 0) return false;
    shell.recent_input_ms = static_cast<uint32_t>(ms);
  } else {
    return false;
  }
  return true;
}

// The names must match the branches of run_command: one listed only here answers 400 as if its
// parameter were bad, one handled only there answers 404 and never runs.
bool is_command(const std::string& command) {
  static constexpr const char* kCommands[] = {
      "tap",    "rub",   "say",    "drag",   "hide",    "mood",      "play",      "carry",
      "sound",  "clock", "intro",  "moment", "freeze",  "weather",   "fireworks", "celebrate",
      "menu",   "command", "quit",  "idle"};
  return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

}  // namespace

// A body that does not parse, or is no object, counts as {}: a "say" with an empty body then
// speaks kDefaultSay for 5 seconds instead of failing.
TestParams::TestParams(const std::string& body) {
  Json parsed;
  bool parsed_object =
      vormelind::json_parse(body, parsed) == vormelind::JsonError::None && parsed.is_object();
  object_ = parsed_object ? std::move(parsed) : Json::object();
}

int32_t TestParams::integer(const char* key, int32_t fallback) const {
  int32_t value = fallback;
  return vormelind::json_get_integer(vormelind::json_member(object_, key), value) ? value
                                                                                   : fallback;
}

// Only a JSON true or false counts; "on": 1 gives the fallback.
bool TestParams::boolean(const char* key, bool fallback) const {
  const Json* value = vormelind::json_member(object_, key);
  return vormelind::json_is_bool(value) ? value->get<bool>() : fallback;
}

std::string TestParams::text(const char* key, const std::string& fallback) const {
  const Json* value = vormelind::json_member(object_, key);
  return vormelind::json_is_string(value) ? value->get<std::string>() : fallback;
}

// Reads four hex digits per sample, highest first, as 16-bit two's complement: "7fff" is 32767 and
// "8000" is -32768. Digits left over at the end are dropped, so ten characters make two samples.
std::vector<int16_t> decode_pcm(const std::string& text) {
  std::vector<int16_t> samples;
  size_t count = text.size() / kPcmDigits;
  samples.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char* group = text.data() + i * kPcmDigits;
    uint32_t value = 0;
    size_t digits = 0;
    for (; digits < kPcmDigits; ++digits) {
      const int digit = vormelind::hex_digit(group[digits]);
      if (digit < 0) break;
      value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (digits < kPcmDigits) {
      // Anything else is read as strtol reads it: a sign, "0x", blanks.
      char copy[kPcmDigits + 1] = {};
      // Copied in front of a terminating zero, so that strtol cannot run on into the next group.
      // "0x1f" gives 31, and "-001" gives -1, which the mask below keeps as 0xffff.
      std::memcpy(copy, group, kPcmDigits);
      value = static_cast<uint32_t>(std::strtol(copy, nullptr, 16));
    }
    samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(value & 0xffff)));
  }
  return samples;
}

// Moves the test clock by "ms" and leaves it stopped, or running when "stop" is false. A stopped
// clock steps from where it stands, a running one from now_ms: at 5000, two steps of 250 give 5250
// and then 5500. A negative step goes back.
void step_test_clock(const TestParams& params, uint32_t now_ms, sim::SimOptions& clock) {
  const bool stop = params.boolean("stop", true);
  const int32_t step = params.integer("ms", 0);
  const uint32_t t = clock.clock_stopped.load() ? clock.frozen_ms.load() : now_ms;
  // The clock's counter wraps as the real one does, either way.
  clock.frozen_ms.store(t + static_cast<uint32_t>(step));
  // Stored after the time, so that a thread which sees the clock stopped by this call also sees
  // its new time.
  clock.clock_stopped.store(stop);
}

void put_int_array(Json& document, const char* name, const std::vector<int32_t>& values) {
  Json array = Json::array();
  for (int32_t value : values) array.push_back(value);
  document[name] = std::move(array);
}

// Aims one past the first window pixel of the image pixel's block: with margin 10 and scale 4,
// pixel 32 gives 10 + 128 + 1 = 139, within 138 to 141. The sum is made in 64 bits, since scale
// times a test's number may pass int32_t.
int32_t image_to_window(int32_t margin, int32_t scale, int32_t pixel) {
  return clamp32(int64_t{margin} + int64_t{scale} * pixel + 1);
}

std::string test_state_json(Tavik& shell) {
  vormelind::App& app = shell.app;
  const CharacterWindow& window = shell.window;
  const vormelind::Journal& journal = app.journal();
  vormelind::UiSnapshot ui = app.ui_snapshot();
  Json document = Json::object();
  document["version"] = vormelind::kDesktopVersion;
  document["visible"] = shell.shown && window.visible();
  document["away"] = away_words(shell.away_flags);
  document["moment"] = app.view().appear_mode() != vormelind::AppearMode::None;
  // How long a reported display change has waited to be handled; -1 for none.
  document["display_change_ms"] =
      shell.display_changed ? int64_t{sim::millis() - shell.display_changed_ms} : int64_t{-1};
  document["dragging"] = window.dragging();
  ScreenRect rect = window.window_rect();
  put_int_array(document, "window", {rect.left, rect.top, rect.right, rect.bottom});
  put_int_array(document, "anchor", {window.anchor_x(), window.anchor_y()});
  put_int_array(document, "cell", {window.geometry().margin_x, window.geometry().margin_top});
  document["u"] = window.scale();
  add_monitor(document, window);
  // The text is blanked when its bubble is not shown, so that a test need not check a second key;
  // "note" and "timer" do likewise.
  document["bubble"] = ui.bubble_shown ? ui.bubble_text : std::string();
  document["bubble_below"] = ui.bubble_below;
  const std::array<int32_t, 4>& area = ui.bubble_area;
  put_int_array(document, "bubble_rect", {area[0], area[1], area[2], area[3]});
  document["note"] = ui.focus_shown ? ui.focus_text : std::string();
  document["timer"] = ui.badge_shown ? ui.badge_text : std::string();
  document["dots"] = ui.row_shown;
  document["mood"] = vormelind::mood_name(app.mood());
  document["flushes"] = window.flushes();
  document["updates"] = window.presents();
  document["looks"] = window.cursor_looks();
  document["presence_ms"] = shell.last_presence_ms;
  // The program's clock beside the times of what it noticed, so that a
  // test can hold each to its own time.
  document["now_ms"] = sim::millis();
  // Where that clock stands on the monotonic clock, so that a test stamps
  // a cause where it happens; null while the test clock is stopped.
  const int64_t origin_ns = sim::millis_origin_ns();
  document["clock_origin_ns"] = origin_ns >= 0 ? Json(origin_ns) : Json(nullptr);
  document["look_ms"] = window.last_look_ms();
  document["started_line_ms"] = shell.started_line_ms;
  // The housekeeping's last run, so that a test places a cause at a known
  // moment of its period.
  document["housekeeping_ms"] = shell.last_housekeeping_ms;
  document["log_restart_ms"] = shell.log_restart_ms;
  document["fullscreen_seen_ms"] = shell.fullscreen_seen_ms;
  document["fullscreen_gone_ms"] = shell.fullscreen_gone_ms;
  document["fullscreen_ended_ms"] = shell.fullscreen_ended_ms;
  document["longest_tick_gap_ms"] = shell.longest_tick_gap_ms;
  const SessionClient::Times session = shell.session_times();
  document["session_join_ms"] = session.began_ms;
  document["session_joined_ms"] = session.joined_ms;
  document["session_unused_ms"] = session.unused_ms;
  document["input_watch"] = shell.input_watch.armed();
  document["tray_adds"] = shell.tray.adds;
  document["tray_made"] = shell.tray.made();
  document["tray_offer_ms"] = shell.tray.offer_wait_ms();
  document["tray"] = tray_word(shell.tray.icon_id);
  document["menu"] = shell.tray.menu_open;
  document["port"] = shell.network.port;
  document["audio_open"] = sim::audio_output_open();
  document["strokes"] = journal.today.count(vormelind::JournalCounter::Strokes);
  document["taps"] = journal.today.count(vormelind::JournalCounter::Taps);
  // One snapshot serves all the music values below, so that "beat", "bpm" and "since_beat_ms"
  // agree with each other.
  const MusicSnapshot music = shell.music.snapshot();
  document["music"] = music.music;
  document["beat"] = music.beat;
  // A period of 500 ms is 120 beats a minute; 0 stands for no known period, which must not be
  // divided by.
  document["bpm"] = music.period_ms > 0.0f ? 60000.0f / music.period_ms : 0.0f;
  document["listening"] = shell.music.capturing();
  document["sound_device"] = shell.music.has_device();
  const ListenTimes heard = shell.music.times();
  document["listen_ms"] = heard.active_ms;
  document["sound_device_ms"] = heard.device_ms;
  document["capture_started_ms"] = heard.capture_started_ms;
  document["capture_ended_ms"] = heard.capture_ended_ms;
  document["meter_device"] = heard.meter_device;
  document["meter_ms"] = heard.meter_ms;
  document["meter_loud_ms"] = heard.meter_loud_ms;
  document["last_loud_ms"] = heard.last_loud_ms;
  document["beats_danced"] = shell.beats_danced;
  // -1 means no music, and null means music whose period is still unknown, where fmod by zero
  // would give NaN. Otherwise it is the time into the current beat: 1300 ms after the last one, at
  // a period of 500, gives 300.
  if (!music.music) {
    document["since_beat_ms"] = -1;
  } else if (music.period_ms == 0.0f) {
    document["since_beat_ms"] = nullptr;
  } else {
    document["since_beat_ms"] = std::fmod(sim::millis() - music.last_beat_ms, music.period_ms);
  }
  // The last dance step and the beat time it was meant for; -1 before one.
  const bool danced = shell.beats_danced > 0;
  document["dance_ms"] = danced ? int64_t{shell.last_dance_ms} : -1;
  document["dance_beat_ms"] = danced ? int64_t{shell.last_danced_beat} : -1;
  // The latest steps, oldest first, as [step's time, its beat's time].
  Json steps = Json::array();
  const uint32_t kept = std::min<uint32_t>(shell.beats_danced, shell.dance_steps_seen.size());
  // Steps count from 1, and step n lies at n modulo the ring's size. With a size of 8 and 10 steps
  // danced, n runs from 3 to 10, read from slots 3 to 7 and then 0 to 2. With none danced, the
  // loop starts at 1 and ends at once.
  for (uint32_t n = shell.beats_danced - kept + 1; n <= shell.beats_danced; ++n) {
    const auto& seen = shell.dance_steps_seen[n % shell.dance_steps_seen.size()];
    steps.push_back(Json::array({int64_t{seen.at_ms}, int64_t{seen.beat_ms}}));
  }
  document["dance_steps"] = std::move(steps);
  document["layers"] = app.view().renderer().drawn_placements();
  return vormelind::json_write(document);
}

// What explains a pause in the dance: what the character said of late, as
// [seen, bubble's end, text]; when the listener heard its own sound as
// silence, and when it heard no music, as [from, to]. Apart from the state,
// whose readers look for what the bubble says now anywhere in it.
std::string test_heard_json(Tavik& shell) {
  Json document = Json::object();
  Json said = Json::array();
  for (const Tavik::LineSaid& line : shell.lines_said) {
    said.push_back(Json::array({int64_t{line.at_ms}, int64_t{line.until_ms}, line.text}));
  }
  document["said"] = std::move(said);
  const ListenTimes heard = shell.music.times();
  document["own_sound_ms"] = stretches_json(heard.own_sound);
  document["no_music_ms"] = stretches_json(heard.no_music);
  return vormelind::json_write(document);
}

// Checks access before anything else, so that a refused request neither reads the state nor moves
// the program. An unknown POST name is 404, a known one with a bad parameter 400, and a GET for a
// name not served here 405.
vormelind::ApiResponse handle_test_api(Tavik& shell, const vormelind::ApiRequest& request) {
  // With a password set, driving the program takes the same credentials as
  // its settings.
  if (std::optional<vormelind::ApiResponse> refusal = shell.api->access_refusal(request)) {
    return *refusal;
  }

  vormelind::ApiResponse answer;
  vormelind::send_ok(answer);
  // Read once, so that everything a command starts carries the same time.
  uint32_t now = sim::millis();
  TestParams params(request.body);
  // Drops the first six characters of the path. The route must guarantee that many, since substr
  // throws std::out_of_range on a shorter path.
  std::string command = request.path.substr(6);
  if (request.method == "GET") {
    if (command == "state") {
      answer.body = test_state_json(shell);
      return answer;
    }
    if (command == "heard") {
      answer.body = test_heard_json(shell);
      return answer;
    }
    if (command == "frame.png") return frame_png(shell);
    return vormelind::error_response(405, "method_not_allowed");
  }
  if (request.method != "POST") return vormelind::error_response(405, "method_not_allowed");
  if (!is_command(command)) return not_found();
  if (!run_command(shell, command, params, now)) answer.status = 400;
  return answer;
}

}  // namespace tavik
