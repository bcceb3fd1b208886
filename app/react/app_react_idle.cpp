// Now and then, when nothing else goes on, the character shows a trick,
// remarks on the time, the weather, the bond or the day, or muses aloud.
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "app/app_steps.h"
#include "core/platform_services.h"
#include "core/prop_words.h"

namespace vormelind {

namespace {

// How long each kind of line is asked to stay up, in milliseconds; a trick's line gets half the
// time of a remark.
constexpr uint32_t kTrickLineMs = 2500;
constexpr uint32_t kRemarkLineMs = 5000;
// The two limits split a draw from 0 to 99: 0 to 24 tries a trick, 55 to 99 tries a remark on the
// context, and 25 to 54 goes straight to musing.
constexpr uint32_t kTrickBelow = 25;
constexpr uint32_t kContextAbove = 54;
constexpr size_t kCountLineBytes = 96;

// The values index both kRemarkTraitSlot and kRemarks, so a new row needs an entry at the same
// place in both tables and a higher kRemarkRows.
enum RemarkRow : int {
  kRowTrick, kRowMusing, kRowMorning, kRowEvening, kRowRain, kRowSun, kRowCold, kRowBond
};
constexpr int kRemarkRows = 8;

// The behaviour record's trait-line slot of each remark row; the record holds
// no lines for the context rows, which always take the built-in ones.
constexpr int kNoTraitSlot = -1;
constexpr int kShowoffSlot = 6;
constexpr int kMusingsSlot = 7;
constexpr std::array<int, kRemarkRows> kRemarkTraitSlot{
    kShowoffSlot, kMusingsSlot, kNoTraitSlot, kNoTraitSlot,
    kNoTraitSlot, kNoTraitSlot, kNoTraitSlot, kNoTraitSlot};

// The two languages of a row may differ in length, because remark_line reduces its random number
// by the size of the span it has chosen. The spans only view the constant arrays below.
struct RemarkLines {
  std::span<const char* const> de;
  std::span<const char* const> en;
};

constexpr std::array<const char*, 3> kTrickDe{"Psst, schau mal!", "Guck mal, was ich kann!",
                                              "Schau her!"};
constexpr std::array<const char*, 3> kTrickEn{"Psst, look!", "Look what I can do!",
                                              "Watch this!"};
constexpr std::array<const char*, 5> kMusingDe{
    "Ich frag mich, ob Wolken schmecken.", "Wenn ich groß bin, werd ich ein Nebel.",
    "Ob Pixel auch träumen?", "Ich hab heute schon dreimal geblinzelt. Glaub ich.",
    "Was wohl hinter dem Bildschirmrand ist?"};
constexpr std::array<const char*, 5> kMusingEn{
    "I wonder if clouds taste of anything.", "When I grow up I'll be a fog.",
    "Do pixels dream?", "I blinked three times today. I think.",
    "I wonder what's past the edge of the screen."};
constexpr std::array<const char*, 2> kMorningDe{"Schöner Morgen, oder?",
                                                "Guten Morgen nochmal! Schon gefrühstückt?"};
constexpr std::array<const char*, 2> kMorningEn{"Nice morning, isn't it?",
                                                "Morning again! Had breakfast yet?"};
constexpr std::array<const char*, 2> kEveningDe{"Langsam wird's gemütlich.",
                                                "Der Tag war lang, oder?"};
constexpr std::array<const char*, 2> kEveningEn{"Getting cosy now.", "Long day, wasn't it?"};
constexpr std::array<const char*, 2> kRainDe{"Hörst du den Regen? Gemütlich.",
                                             "Gut, dass wir drinnen sind."};
constexpr std::array<const char*, 2> kRainEn{"Hear the rain? Cosy.", "Good thing we're inside."};
constexpr std::array<const char*, 2> kSunDe{"Draußen scheint die Sonne!", "Schönes Wetter heute."};
constexpr std::array<const char*, 2> kSunEn{"The sun is out!", "Lovely weather today."};
constexpr std::array<const char*, 2> kColdDe{"Brr, draußen ist es kalt. Hier ist es schön.",
                                             "Zieh dich warm an, wenn du rausgehst!"};
constexpr std::array<const char*, 2> kColdEn{"Brr, it's cold out there. Nice in here.",
                                             "Wrap up warm if you go out!"};
constexpr std::array<const char*, 3> kBondDe{"Schön, dass du da bist.", "Ich bin gern hier bei dir.",
                                             "Weißt du was? Du bist toll."};
constexpr std::array<const char*, 3> kBondEn{"Nice that you're here.", "I like being here with you.",
                                             "You know what? You're great."};

// Ordered as RemarkRow. No row may be empty, since remark_line takes a remainder by the number of
// lines.
const std::array<RemarkLines, kRemarkRows> kRemarks{{
    {kTrickDe, kTrickEn}, {kMusingDe, kMusingEn}, {kMorningDe, kMorningEn},
    {kEveningDe, kEveningEn}, {kRainDe, kRainEn}, {kSunDe, kSunEn}, {kColdDe, kColdEn},
    {kBondDe, kBondEn},
}};

// A prop's enum value is its bit position in the mask: value 3 is tested with 1 << 3, which is 8.
bool has_prop(uint16_t props, Prop prop) {
  return (props & (1u << static_cast<uint8_t>(prop))) != 0;
}

}  // namespace

// One draw picks the kind of remark, and musing catches whatever fails. A draw of 10 without a
// fitting trick goes on to musing and does not try the context, because that test is the else
// branch of the trick test.
void App::Steps::idle_remark(App& app, uint32_t now_ms) {
  if (app.current_page_ != 0) app.show_page(0);
  const uint32_t r = next_random(app) % 100;
  CharacterAnimator& animator = app.view_.animator();
  if (r < kTrickBelow && app.def_ != nullptr && app.def_->traits != nullptr) {
    // trick_clip reads def_ and its traits without testing them, so the condition above has to
    // come first.
    const int clip = trick_clip(app);
    if (clip >= 0) {
      app.say(remark_line(app, kRowTrick), kTrickLineMs);
      app.skip_mood_phrase_ = true;
      animator.play_clip(clip, now_ms);
      return;
    }
  } else if (r > kContextAbove && context_remark(app)) {
    animator.hop(now_ms);
    return;
  }
  app.say(remark_line(app, kRowMusing), kRemarkLineMs);
  app.skip_mood_phrase_ = true;
  animator.hop(now_ms);
}

// A clip marked bare-only does not fit a character drawn with part layers;
// -1 when no trick fits.
int App::Steps::trick_clip(App& app) {
  const std::span<const uint16_t> tricks = app.def_->traits->showoff_clips;
  if (tricks.empty()) return -1;
  // The search starts at a random trick and walks once round the list, so each entry is tried at
  // most once. With three tricks and a start of 2 the order is 2, 0, 1. A single trick needs no
  // random number.
  const size_t first = tricks.size() == 1 ? 0 : next_random(app) % tricks.size();
  // Layers count only while the pose shows one of the record's own frames; a frame number past the
  // end of the list makes the character count as bare.
  const bool layered = app.view_.renderer().drawn_placements() > 0 &&
                       app.view_.animator().pose().frame < app.def_->frames.size();
  for (size_t i = 0; i < tricks.size(); ++i) {
    const uint16_t clip = tricks[(first + i) % tricks.size()];
    // The bounds test comes before the lookup. A clip number outside the record's clips therefore
    // counts as unmarked and can be returned.
    const bool marked =
        clip < app.def_->clips.size() && (app.def_->clips[clip].bare_only & kBareOnly) != 0;
    if (!layered || !marked) return clip;
  }
  return -1;
}

// Candidates are rows of remark lines, or a count line (row -1) written out.
bool App::Steps::context_remark(App& app) {
  // The text matters only when row is negative; for the other rows remark_line finds the words
  // later, once the row has been chosen.
  struct Candidate {
    int row;
    std::string text;
  };
  const bool english = app.settings_.language == "en";
  std::vector<Candidate> candidates;
  const int hour = app.current_hour();
  // Morning covers the hours 5 to 10. Evening runs from 18 up to, but not including, the start of
  // night: with a start of 22 that is 18 to 21, and with a start of 18 or earlier there is no
  // evening remark.
  if (hour >= 5 && hour <= 10) {
    candidates.push_back({kRowMorning, {}});
  } else if (hour >= 18 && hour < app.settings_.mood.night_start_hour) {
    candidates.push_back({kRowEvening, {}});
  }
  // Every fact that holds adds one candidate with the same chance. An umbrella, warm clothes and a
  // bond above 0 at 14 o'clock make three, each chosen about one time in three.
  if (has_prop(app.outfit_.props, Prop::Umbrella)) candidates.push_back({kRowRain, {}});
  if (has_prop(app.outfit_.props, Prop::Sunglasses)) candidates.push_back({kRowSun, {}});
  if (has_prop(app.outfit_.props, Prop::Warm)) candidates.push_back({kRowCold, {}});
  if (bond_level(app.journal_.bond) > 0) candidates.push_back({kRowBond, {}});
  char line[kCountLineBytes];
  const int pomodoros = app.journal_.today.count(JournalCounter::Pomodoros);
  const unsigned streak = app.journal_.current_streak();
  // At most one count line joins in, and Pomodoros go before the streak: with 2 Pomodoros and a
  // streak of 5 only the Pomodoros are mentioned.
  if (pomodoros >= 2) {
    std::snprintf(line, sizeof line,
                  english ? "%d Pomodoros already today. Nice!" : "Schon %d Pomodoros heute. Stark!",
                  pomodoros);
    // The candidate's string takes a copy of the buffer.
    candidates.push_back({-1, line});
  } else if (streak > 2) {
    std::snprintf(line, sizeof line,
                  english ? "%u days in a row together. I'm glad every day."
                          : "%u Tage in Folge zusammen. Ich freu mich jeden Tag.",
                  streak);
    candidates.push_back({-1, line});
  }
  // False tells idle_remark that nothing was said, so it muses instead.
  if (candidates.empty()) return false;
  const Candidate& chosen =
      candidates[candidates.size() == 1 ? 0 : next_random(app) % candidates.size()];
  // A count line's characters belong to the candidates vector, so this pointer is valid only until
  // the function returns.
  app.say(chosen.row >= 0 ? remark_line(app, chosen.row) : chosen.text.c_str(), kRemarkLineMs);
  app.skip_mood_phrase_ = true;
  return true;
}

// The character's own lines come first, for the rows that have a trait slot, then the built-in
// ones in the set language. The result is null only for a row outside the table.
const char* App::Steps::remark_line(App& app, int row) {
  if (row < 0 || row >= kRemarkRows) return nullptr;
  const int slot = kRemarkTraitSlot[static_cast<size_t>(row)];
  if (slot != kNoTraitSlot && app.def_ != nullptr && app.def_->traits != nullptr &&
      app.def_->traits->trait_lines != nullptr) {
    const char* phrase = pick_phrase(app, app.def_->traits->trait_lines[slot]);
    if (phrase != nullptr) return phrase;
  }
  const bool english = app.settings_.language == "en";
  // Drawn before the shy lines are considered, so they use up a random number as well.
  const uint32_t s = next_random(app);
  const int level = bond_level(app.journal_.bond);
  // At bond level 0 the character is still shy and announces a trick with one fixed line.
  if (row == kRowTrick && level == 0) {
    return english ? "Uhm … want to see something?" : "Ähm … willst du was sehen?";
  }
  // context_remark offers the bond row only from level 1, so coming from there level 1 gets this
  // line and higher levels draw from the table.
  if (row == kRowBond && level <= 1) return english ? "Uhm … nice here." : "Ähm … schön hier.";
  const std::span<const char* const> lines = english ? kRemarks[row].en : kRemarks[row].de;
  // With s = 7 and the five musings the index is 2, the third line.
  return lines[s % lines.size()];
}

}  // namespace vormelind
