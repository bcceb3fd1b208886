#include <cstdio>
#include <cstring>

#include "app/app.h"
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
constexpr uint32_t kReviewPresenceMs = 1800000;
constexpr int kOutfitSteps = 24;

bool is_visit(JournalCounter counter) {
  return counter == JournalCounter::Taps || counter == JournalCounter::Strokes ||
         counter == JournalCounter::Pomodoros || counter == JournalCounter::Timers;
}

uint32_t worn_set(const std::vector<std::string>& worn) {
  uint32_t set = 0;
  for (const std::string& name : worn) {
    const int32_t index = accessory_index(name.c_str());
    if (index >= 0) set |= 1u << index;
  }
  return set;
}

// The daily outfit's generator: xorshift32 that yields the value before its
// last shift.
uint32_t outfit_step(uint32_t& x) {
  uint32_t t = x ^ (x << 13);
  t ^= t >> 17;
  x = t ^ (t << 5);
  return t;
}

}  // namespace

std::optional<LocalTime> App::journal_clock() const {
  if (!clock_.valid()) return std::nullopt;
  return clock_.now();
}

JournalNote App::note_journal(JournalCounter counter) {
  const JournalNote note = journal_.note_at(counter, journal_clock());
  journal_file_kept_ = false;
  if (is_visit(counter)) {
    present_ = true;
    presence_time_ = sim::millis();
  }
  update_mood_params();
  on_unlocked(note.new_unlocks);
  return note;
}

void App::count_assistant_task() { note_journal(JournalCounter::ClaudeDone); }

void App::on_unlocked(uint32_t bits) {
  if (bits == 0) return;
  pending_album_ |= bits;
  bool put_on = false;
  for (int i = 0; i < kAccessoryCount && !settings_.accessories.shuffle; ++i) {
    if ((bits & (1u << i)) == 0) continue;
    // Computed again for each one, so two new accessories for one slot put
    // on only the first.
    const uint32_t worn = worn_set(settings_.accessories.worn);
    if ((worn & (1u << i)) != 0 || !accessories_compatible(worn | (1u << i))) continue;
    settings_.accessories.worn.emplace_back(accessory_table[i].id);
    put_on = true;
  }
  if (put_on) save_settings();
  refresh_accessories();
  for (int i = 0; i < kAccessoryCount; ++i) {
    if ((bits & (1u << i)) != 0) sim::log_printf("journal: unlocked %s\n", accessory_table[i].id);
  }
}

bool App::has_accessory_sprite(int index) const {
  if (index < 0 || index >= kAccessoryCount || def_ == nullptr) return false;
  for (const PartPlacement& placement : def_->placements) {
    const char* name = placement.accessory;
    if (name != nullptr && std::strcmp(name, accessory_table[index].id) == 0) return true;
  }
  return false;
}

void App::refresh_accessories() {
  const uint32_t unlocked = journal_.unlocked;
  uint32_t shown = 0;
  if (!settings_.accessories.shuffle) {
    shown = worn_set(settings_.accessories.worn) & unlocked;
  } else {
    // A daily outfit: the same one or two accessories all day.
    uint32_t x = static_cast<uint32_t>(journal_.today.day) * 0x9E3779B1u + 17u;
    if (x == 0) x = 0x9e3779b9;
    const uint32_t limit = outfit_step(x) & 1;
    uint32_t taken_count = 0;
    for (int step = 0; step < kOutfitSteps && taken_count <= limit; ++step) {
      const int i = static_cast<int>(outfit_step(x) & 7);
      const uint32_t bit = 1u << i;
      if ((unlocked & bit) == 0 || (shown & bit) != 0 || !has_accessory_sprite(i) ||
          !accessories_compatible(shown | bit)) {
        continue;
      }
      shown |= bit;
      ++taken_count;
    }
  }
  shown_accessories_ = shown;
  view_.renderer().set_worn(shown);
  view_.set_last_draw_ms(sim::millis() - kJournalStepMs);
}

void App::announce_album(uint32_t now_ms) {
  int index = -1;
  for (int i = 0; i < kAccessoryCount; ++i) {
    if ((pending_album_ & (1u << i)) != 0) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    pending_album_ = 0;
    return;
  }
  pending_album_ &= ~(1u << index);
  if (current_page_ != 0) current_page_ = 0;

  view_.renderer().start_confetti(now_ms);
  view_.animator().hop(now_ms);
  view_.set_last_draw_ms(now_ms - kJournalStepMs);
  play_sound(SoundId::Unlock);

  const Accessory& accessory = accessory_table[index];
  const bool english = settings_.language == "en";
  char line[kAlbumLineBytes + 1];
  if (has_accessory_sprite(index)) {
    std::snprintf(line, sizeof line, "%s", english ? accessory.unlock_line_en : accessory.unlock_line_de);
  } else {
    std::snprintf(line, sizeof line, english ? "New in the album: %s!" : "Neu im Album: %s!",
                  english ? accessory.name_en : accessory.name_de);
  }
  say(line, kAlbumLineMs);
  skip_mood_phrase_ = true;
}

void App::tick_journal(uint32_t now_ms) {
  if (pending_album_ != 0 && !bubble_shown_ && !pomodoro_focus_) announce_album(now_ms);
  if (now_ms - last_journal_tick_ < kJournalStepMs) return;
  last_journal_tick_ = now_ms;

  if (const std::optional<LocalTime> now = journal_clock(); now && journal_.ensure_today(*now)) {
    update_mood_params();
    if (settings_.accessories.shuffle) refresh_accessories();  // a new day, a new outfit
  }
  daily_review(false);
  // An unlock or a reset is written within a second, other changes at most
  // every ten minutes; a failed write stays dirty and is tried again.
  if (journal_.dirty && (journal_.save_soon || now_ms - journal_.last_save_ms >= kJournalSaveEveryMs)) {
    save_journal();
  }
}

bool App::daily_review(bool forced) {
  const std::optional<LocalTime> now = journal_clock();
  if (!settings_.memory.review || pomodoro_focus_ || !now ||
      !journal_.review_due(*now, settings_.mood.night_start_hour)) {
    return false;
  }
  if (!forced && (!present_ || sim::millis() - presence_time_ > kReviewPresenceMs ||
                  current_page_ != 0 || bubble_shown_ || mood_ == Mood::Waiting)) {
    return false;
  }
  char text[kReviewBytes];
  if (!day_summary_text(journal_.today, bond_level(journal_.bond), settings_.language != "en",
                        text, sizeof text)) {
    return false;
  }
  journal_.review = journal_.today.day;
  journal_.dirty = true;
  say(text, kReviewLineMs, true);
  skip_mood_phrase_ = true;
  return true;
}

void App::load_journal() {
  journal_.last_save_ms = sim::millis();
  if (!ports_.persist) return;
  std::string text;
  if (!sim::storage_read(kJournalKey, text)) return;
  std::string error;
  if (!journal_.from_json(text, error)) {
    keep_unreadable(kJournalKey, text, error);
    journal_file_kept_ = true;
  }
}

bool App::save_journal() {
  if (!ports_.persist || !journal_.dirty || journal_file_kept_) return true;
  if (!sim::storage_write(kJournalKey, journal_.to_json())) {
    // The journal step tries again each tick; one line says so.
    if (!journal_write_failed_) sim::log_printf("journal: could not write journal.json\n");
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
