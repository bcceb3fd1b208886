/*
 * Declares the ghost's constant tables for use across source files and gives the constexpr helpers
 * that turn a prop, slot or mood into its mask bit.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "character/character_def.h"
#include "character/ghost/ghost_clip_table.h"
#include "core/journal_words.h"
#include "core/mood_words.h"
#include "core/prop_words.h"

// The pieces of the built-in ghost's definition, each in its own data file;
// ghost_character.cpp puts them together.
namespace vormelind::ghost {

// Part of the type of kPlacements, so it has to grow with each row added there.
inline constexpr int kPlacementCount = 35;

// Props must stay below 16: the cast would silently turn 1 << 16 into 0. The two helpers after it
// have room for eight values.
constexpr uint16_t prop_bit(Prop p) { return static_cast<uint16_t>(1u << static_cast<unsigned>(p)); }
constexpr uint8_t slot_bit(AccessorySlot s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
constexpr uint8_t mood_bit(Mood m) { return static_cast<uint8_t>(1u << static_cast<unsigned>(m)); }

// A const at namespace scope is local to its file unless declared extern, so each defining file
// must include this header to link.
extern const std::array<ClipDef, kClipCount> kClips;
extern const std::array<MoodRow, kMoodCount> kMoods;
extern const CharacterTraits kTraits;
extern const std::array<AdultSceneDef, kAdultSceneCount> kAdultScenes;
extern const DreamSet kDreams;
extern const std::array<PartAnchor, 7> kAnchors;
extern const std::array<PartPlacement, kPlacementCount> kPlacements;

extern const std::array<LinePair, kFocusLineCount> kFocusLines;
extern const std::array<LinePair, kAssistantLineCount> kAssistantLines;

}  // namespace vormelind::ghost
