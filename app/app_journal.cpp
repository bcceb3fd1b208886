/*
 * Events enter through note_journal, which counts them, refreshes the mood parameters and passes
 * new unlocks on as a bit set. on_unlocked puts accessories on and queues them in pending_album_,
 * from which tick_journal announces one at a time when no bubble or focused work is in the way.
 * Changes are collected under the journal's dirty flag until save_journal has written them. In all
 * bit sets here bit i stands for entry i of accessory_table.
 */
#include <cstdio>
#include <cstring>

#include "app/app_steps.h"
#include "core/accessory.h"
#include "core/journal_document.h"
#include "core/journal_texts.h"
#include "core/platform_services.h"

// The App's side of the journal: counting events, putting on and announcing
// unlocked accessories, the once-a-second journal step with the day check,
// the evening review and saving.
namespace vormelind {
namespace {

constexpr uint32_t kJournalStepMs = 1000;
constexpr uint32_t kJournalSaveEveryMs = 600000;
constexpr uint32_t kAlbumLineMs = 6000;
constexpr size_t kAlbumLineBytes = 127;
constexpr uint32_t kReviewLineMs = 9000;
constexpr size_t kReviewBytes = 160;
// 1800000 / 60000 = 30 minutes: the review is spoken only if someone was noticed within that time.
constexpr uint32_t kReviewPresenceMs = 1800000;
constexpr int kOutfitSteps = 24;

bool is_visit(JournalCounter counter) {
  // These counters need someone at the device. Others, such as finished assistant tasks or
  // appointments, also rise in an empty room and must not count as presence.
  return counter == JournalCounter::Taps || counter == JournalCounter::Strokes ||
         counter == JournalCounter::Pomodoros || counter == JournalCounter::Timers;
}

uint32_t worn_set(const std::vector<std::string>& worn) {
  uint32_t set = 0;
  for (const std::string& name : worn) {
    const int32_t index = accessory_index(name.c_str());
    // Names that are not in the table are left out, and a name listed twice sets its bit once.
    // Entries 0 and 3 give 1 + 8 = 9.
    if (index >= 0) set |= 1u << index;
  }
  return set;
}

// The daily outfit's generator: xorshift32 that yields the value before its
// last shift.
uint32_t outfit_step(uint32_t& x) {
  // Starting from 1 this returns 8193 and leaves 270369 in x. A state of 0 would stay 0 for good,
  // so the caller must replace it.
  uint32_t t = x ^ (x << 13);
  t ^= t >> 17;
  x = t ^ (t << 5);
  return t;
}

}  // namespace

std::optional<LocalTime> App::Steps::journal_clock(const App& app) {
  // Without a valid clock there is no day: the day check and the review are skipped, while events
  // are still counted.
  if (!app.clock_.valid()) return std::nullopt;
  return app.clock_.now();
}

JournalNote App::note_journal(JournalCounter counter) {
  const JournalNote note = journal_.note_at(counter, Steps::journal_clock(*this));
  // After an unreadable document was found at load, saving is off; the first newly counted event
  // turns it on again.
  journal_file_kept_ = false;
  if (is_visit(counter)) {
    present_ = true;
    presence_time_ = sim::millis();
  }
  Steps::update_mood_params(*this);
  Steps::on_unlocked(*this, note.new_unlocks);
  return note;
}

void App::Steps::count_assistant_task(App& app) { app.note_journal(JournalCounter::ClaudeDone); }

void App::Steps::on_unlocked(App& app, uint32_t bits) {
  if (bits == 0) return;
  // Bits are added to those still waiting, so an unlock during an open announcement is not lost.
  app.pending_album_ |= bits;
  bool put_on = false;
  for (int i = 0; i < kAccessoryCount && !app.settings_.accessories.shuffle; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    // Computed again for each one, so two new accessories for one slot put
    // on only the first.
    const uint32_t worn = worn_set(app.settings_.accessories.worn);
    // Skips what is already worn and what does not go with the set worn so far; such an accessory
    // is still announced.
    if ((worn & (1u << i)) != 0 || !accessories_compatible(worn | (1u << i))) continue;
    app.settings_.accessories.worn.emplace_back(accessory_table[i].id);
    put_on = true;
  }
  if (put_on) save_settings(app);
  // Needed even if nothing was put on, because the daily outfit draws from the unlocked
  // accessories.
  refresh_accessories(app);
  for (int i = 0; i < kAccessoryCount; ++i) {
    if ((bits & (1u << i)) != 0) sim::log_printf("journal: unlocked %s\n", accessory_table[i].id);
  }
}

bool App::has_accessory_sprite(int index) const {
  if (index < 0 || index >= kAccessoryCount || def_ == nullptr) return false;
  for (const PartPlacement& placement : def_->placements) {
    const char* name = placement.accessory;
    // Placements without an accessory name are passed over. The name must match the table's id
    // exactly.
    if (name != nullptr && std::strcmp(name, accessory_table[index].id) == 0) return true;
  }
  return false;
}

void App::Steps::refresh_accessories(App& app) {
  const uint32_t unlocked = app.journal_.unlocked;
  uint32_t shown = 0;
  if (!app.settings_.accessories.shuffle) {
    // An accessory named in the settings stays hidden until it is unlocked.
    shown = worn_set(app.settings_.accessories.worn) & unlocked;
  } else {
    // A daily outfit: the same one or two accessories all day.
    uint32_t x = static_cast<uint32_t>(app.journal_.today.day) * 0x9E3779B1u + 17u;
    if (x == 0) x = 0x9e3779b9;
    // The loop runs while taken_count <= limit, so a limit of 0 allows one accessory and 1 allows
    // two.
    const uint32_t limit = outfit_step(x) & 1;
    uint32_t taken_count = 0;
    // The cap ends the search when too few accessories fit; the outfit may then have fewer pieces
    // or none.
    for (int step = 0; step < kOutfitSteps && taken_count <= limit; ++step) {
      // Masking with 7 gives 0 to 7, so only the first eight table entries take part. An index
      // past the table's end is refused by has_accessory_sprite.
      const int i = static_cast<int>(outfit_step(x) & 7);
      const uint32_t bit = 1u << i;
      if ((unlocked & bit) == 0 || (shown & bit) != 0 || !app.has_accessory_sprite(i) ||
          !accessories_compatible(shown | bit)) {
        continue;
      }
      shown |= bit;
      ++taken_count;
    }
  }
  app.shown_accessories_ = shown;
  app.view_.renderer().set_worn(shown);
  app.view_.set_last_draw_ms(sim::millis() - kJournalStepMs);
}

void App::Steps::announce_album(App& app, uint32_t now_ms) {
  int index = -1;
  // Takes the lowest bit and leaves the rest for later calls: 6 announces entry 1 and keeps 4.
  for (int i = 0; i < kAccessoryCount; ++i) {
    if ((app.pending_album_ & (1u << i)) != 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    // Bits outside the table could never be announced and would bring tick_journal back here on
    // each tick.
    app.pending_album_ = 0;
    return;
  }
  app.pending_album_ &= ~(1u << index);
  if (app.current_page_ != 0) app.show_page(0);

  app.view_.renderer().start_confetti(now_ms);
  app.view_.animator().hop(now_ms);
  app.view_.set_last_draw_ms(now_ms - kJournalStepMs);
  // The unlock cheers the character as a touch would.
  app.mood_engine_.note_activity(0, now_ms);
  play_sound(app, SoundId::Unlock);

  const Accessory& accessory = accessory_table[index];
  const bool english = app.settings_.language == "en";
  char line[kAlbumLineBytes + 1];
  if (app.has_accessory_sprite(index)) {
    // The text goes through "%s" so that a percent sign in it is not read as a format. A line too
    // long for the buffer is cut.
    std::snprintf(line, sizeof line, "%s", english ? accessory.unlock_line_en : accessory.unlock_line_de);
  } else {
    std::snprintf(line, sizeof line, english ? "New in the album: %s!" : "Neu im Album: %s!",
                  english ? accessory.name_en : accessory.name_de);
  }
  app.say(line, kAlbumLineMs);
  app.skip_mood_phrase_ = true;
}

void App::Steps::tick_journal(App& app, uint32_t now_ms) {
  // Stands before the one-second gate, so the next announcement can follow as soon as the bubble
  // closes.
  if (app.pending_album_ != 0 && !app.bubble_shown_ && !app.pomodoro_focus_)
    announce_album(app, now_ms);
  if (now_ms - app.last_journal_tick_ < kJournalStepMs) return;
  app.last_journal_tick_ = now_ms;

  if (const std::optional<LocalTime> now = journal_clock(app);
      now && app.journal_.ensure_today(*now)) {
    update_mood_params(app);
    if (app.settings_.accessories.shuffle) refresh_accessories(app);  // a new day, a new outfit
  }
  // Runs after the day check, so the review speaks about the current day.
  daily_review(app, false);
  // An unlock or a reset is written within a second, other changes at most
  // every ten minutes; a failed write stays dirty and is tried again.
  if (app.journal_.dirty &&
      (app.journal_.save_soon || now_ms - app.journal_.last_save_ms >= kJournalSaveEveryMs)) {
    app.save_journal();
  }
}

bool App::Steps::daily_review(App& app, bool forced) {
  const std::optional<LocalTime> now = journal_clock(app);
  if (!app.settings_.memory.review || app.pomodoro_focus_ || !now ||
      !app.journal_.review_due(*now, app.settings_.mood.night_start_hour)) {
    return false;
  }
  // Forcing skips the tests for presence, page, bubble and mood, but not the setting, focused
  // work, the clock or the due time above.
  if (!forced && (!app.present_ || sim::millis() - app.presence_time_ > kReviewPresenceMs ||
                  app.current_page_ != 0 || app.bubble_shown_ || app.mood_ == Mood::Waiting)) {
    return false;
  }
  char text[kReviewBytes];
  // Without a text the day is not marked as reviewed, so a later call can try again.
  if (!day_summary_text(app.journal_.today, bond_level(app.journal_.bond),
                        app.settings_.language != "en", text, sizeof text)) {
    return false;
  }
  app.journal_.review = app.journal_.today.day;
  app.journal_.dirty = true;
  app.say(text, kReviewLineMs, true);
  app.skip_mood_phrase_ = true;
  return true;
}

void App::Steps::load_journal(App& app) {
  // Set before the early returns, so the interval between saves counts from the start even when
  // nothing is loaded.
  app.journal_.last_save_ms = sim::millis();
  if (!app.ports_.persist) return;
  std::string text;
  if (!sim::storage_read(kJournalKey, text)) return;
  std::string error;
  if (!app.journal_.from_json(text, error)) {
    keep_unreadable(kJournalKey, text, error);
    // Keeps save_journal from writing an empty journal over the document that could not be read.
    app.journal_file_kept_ = true;
  }
}

bool App::save_journal() {
  // True here means that nothing is left to do, which includes the cases where writing is switched
  // off.
  if (!ports_.persist || !journal_.dirty || journal_file_kept_) return true;
  if (!sim::storage_write(kJournalKey, journal_.to_json())) {
    // The journal step tries again each tick; one line says so.
    if (!journal_write_failed_) sim::log_printf("journal: could not write journal.json\n");
    // Limits the log to one line per run of failures; the next successful write arms it again.
    journal_write_failed_ = true;
    return false;
  }
  journal_write_failed_ = false;
  journal_.dirty = false;
  journal_.save_soon = false;
  journal_.last_save_ms = sim::millis();
  return true;
}

}  // namespace vormelind
