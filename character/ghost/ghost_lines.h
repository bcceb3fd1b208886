#pragma once

#include "character/ghost/ghost_tables.h"

// What the ghost says on touches, for reminders and for music. "{In}",
// "{title}" and "{time}" are filled in by the App. Kept here as constants so
// the character record that copies them is filled at compile time.
namespace vormelind::ghost {

inline constexpr const char* kTouchDe[] = {"Hui!", "Hihi!", "Nicht so doll!", "Buh!"};
inline constexpr const char* kTouchEn[] = {"Whee!", "Hehe!", "Not so hard!", "Boo!"};
inline constexpr const char* kSoonDe[] = {"Hopp, hopp! {In}: {title}!", "Nicht vergessen: {title} um {time}!"};
inline constexpr const char* kSoonEn[] = {"Shoo shoo! {In}: {title}!", "Don't forget: {title} at {time}!"};
inline constexpr const char* kNowDe[] = {"Buh! {title} fängt an!", "Los, {title}!"};
inline constexpr const char* kNowEn[] = {"Boo! {title} starts now!", "Go, {title}!"};
inline constexpr const char* kMusicDe[] = {"Uuh, Musik! Da schwebe ich mit.", "Musik! Hopp, hopp, Kopfhörer auf!"};
inline constexpr const char* kMusicEn[] = {"Ooh, music! I'll float along.", "Music! Headphones on!"};
inline constexpr const char* kLikedDe[] = {"Oh, das mag ich!", "Das ist ja ein Ohrwurm!",
                                    "Huii, das geht ins Gespensterbein!"};
inline constexpr const char* kLikedEn[] = {"Oh, I like this one!", "What an earworm!", "Whee, this one's catchy!"};

inline constexpr LinePair kTouchLines = {kTouchDe, kTouchEn};
inline constexpr LinePair kReminderSoonLines = {kSoonDe, kSoonEn};
inline constexpr LinePair kReminderNowLines = {kNowDe, kNowEn};
inline constexpr LinePair kMusicStartLines = {kMusicDe, kMusicEn};
inline constexpr LinePair kMusicLikedLines = {kLikedDe, kLikedEn};

}  // namespace vormelind::ghost
