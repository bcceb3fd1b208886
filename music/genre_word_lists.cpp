/*
 * Holds the words and names that the classifier looks for, as fixed arrays offered to other code
 * through the constants at the end. An entry must be written as normalize_words leaves a text, in
 * lower case with single spaces and no punctuation, or it can never be found. Order within a list
 * has no effect, because a search only reports whether something matched; which class wins depends
 * on the order in which the classifier asks the lists.
 */
#include "music/genre_word_lists.h"

namespace vormelind {
namespace {

// Whole words are compared, so "metal" covers "Heavy Metal" but not "metalcore", which needs its
// own entry.
constexpr std::string_view kMetalWordList[] = {
    "metal", "heavy metal", "metalcore", "deathcore", "thrash", "nu metal", "headbang",
    "headbanger"};
// "Hip-Hop" normalises to "hip hop" and "HipHop" to "hiphop", hence both forms.
constexpr std::string_view kRapWordList[] = {
    "rap", "hip hop", "hiphop", "deutschrap", "gangsta rap", "drill", "grime", "boom bap"};
// Consulted for the genre text only: a title with "trap" in it does not make a track rap.
constexpr std::string_view kRapGenreWordList[] = {"trap", "phonk"};
// Too common in titles to prove anything there, so these too count only in the genre text.
constexpr std::string_view kRockGenreWordList[] = {"rock", "punk"};
// These count in titles, albums and playlists as well, and "grunge" or "rockabilly" also catch
// genres without the separate word "rock". "Rock 'n' Roll" arrives as "rock n roll".
constexpr std::string_view kRockWordList[] = {
    "hard rock", "classic rock", "punk rock", "punkrock", "pop punk", "rock n roll",
    "rock and roll", "rockabilly", "grunge", "garage rock", "stoner rock", "alternative rock",
    "indie rock", "deutschrock", "air guitar", "luftgitarre"};
// Compared with the whole genre text rather than searched in it; "n a" is what "N/A" becomes.
constexpr std::string_view kNoGenreWordList[] = {
    "unknown", "unbekannt", "other", "others", "various", "misc", "none", "null", "n a",
    "undefined"};

// Names with letters beyond ASCII stand twice, with and without them.
constexpr std::string_view kMetalBandList[] = {
    "metallica", "iron maiden", "black sabbath", "slayer", "megadeth", "anthrax", "judas priest",
    "pantera", "motörhead", "motorhead", "slipknot", "system of a down", "rammstein", "sepultura",
    "ozzy osbourne", "manowar", "helloween", "blind guardian", "kreator", "children of bodom",
    "nightwish", "sabaton", "amon amarth", "mastodon", "gojira", "lamb of god", "trivium",
    "avenged sevenfold", "bullet for my valentine", "arch enemy", "machine head", "opeth",
    "powerwolf", "heaven shall burn", "parkway drive", "bring me the horizon", "mötley crüe",
    "motley crue", "dimmu borgir", "cannibal corpse", "killswitch engage",
    "five finger death punch", "in extremo", "subway to sally", "electric callboy",
    "eskimo callboy", "volbeat"};

// "rolling stones" and "beatles" match with or without a leading "the", whereas "the killers"
// needs it. Punctuation becomes a space, so "Blink-182" is listed as "blink 182".
constexpr std::string_view kRockBandList[] = {
    "ac dc", "led zeppelin", "rolling stones", "pink floyd", "deep purple", "nirvana",
    "foo fighters", "pearl jam", "soundgarden", "red hot chili peppers", "guns n roses",
    "aerosmith", "bon jovi", "the clash", "ramones", "sex pistols", "green day", "the offspring",
    "blink 182", "linkin park", "arctic monkeys", "white stripes", "queens of the stone age",
    "the strokes", "die toten hosen", "die ärzte", "die arzte", "die aerzte", "böhse onkelz",
    "bohse onkelz", "scorpions", "beatles", "bruce springsteen", "jimi hendrix",
    "creedence clearwater revival", "lynyrd skynyrd", "u2", "kings of leon", "the killers",
    "billy idol", "social distortion", "bad religion", "rise against", "dropkick murphys",
    "wolfmother", "beatsteaks", "donots"};

// Everyday words that are also band names, so they count only in the artist text; an album called
// "Journey" proves nothing.
constexpr std::string_view kRockArtistOnlyList[] = {"queen", "journey"};

// Dots split initials into single letters: "Run-D.M.C." arrives as "run d m c" and "Run-DMC" as
// "run dmc", so both are listed.
constexpr std::string_view kRapArtistList[] = {
    "eminem", "jay z", "kanye west", "kendrick lamar", "drake", "snoop dogg", "dr dre", "2pac",
    "tupac", "the notorious b i g", "biggie", "nas", "50 cent", "lil wayne", "travis scott",
    "j cole", "nicki minaj", "cardi b", "wu tang clan", "public enemy", "run dmc", "run d m c",
    "beastie boys", "outkast", "a tribe called quest", "n w a", "ice cube", "cypress hill",
    "missy elliott", "lauryn hill", "mf doom", "tyler the creator", "asap rocky", "post malone",
    "21 savage", "megan thee stallion", "lil nas x", "busta rhymes", "method man", "mobb deep",
    "stormzy", "skepta", "little simz", "sido", "bushido", "kool savas", "cro", "capital bra",
    "haftbefehl", "kollegah", "farid bang", "marteria", "fler", "samy deluxe",
    "die fantastischen vier", "fettes brot", "apache 207", "ufo361", "luciano", "rin", "bonez mc",
    "raf camora", "shindy", "gzuz", "k i z"};

// A forgotten comma would silently join two neighbouring literals into one useless entry; the
// counts turn that into a build error. Whoever adds or removes an entry in these lists must change
// the number too.
static_assert(std::size(kMetalWordList) == 8 && std::size(kRapWordList) == 8);
static_assert(std::size(kRockWordList) == 16 && std::size(kNoGenreWordList) == 10);
static_assert(std::size(kMetalBandList) == 47 && std::size(kRockBandList) == 47);
static_assert(std::size(kRapArtistList) == 65);

}  // namespace

// The arrays are local to this file, so other code reaches them through these constants.
const GenreWordList kMetalWords{kMetalWordList};
const GenreWordList kRapWords{kRapWordList};
const GenreWordList kRapGenreWords{kRapGenreWordList};
const GenreWordList kRockGenreWords{kRockGenreWordList};
const GenreWordList kRockWords{kRockWordList};
const GenreWordList kNoGenreWords{kNoGenreWordList};
const GenreWordList kMetalBands{kMetalBandList};
const GenreWordList kRockBands{kRockBandList};
const GenreWordList kRockArtistOnly{kRockArtistOnlyList};
const GenreWordList kRapArtists{kRapArtistList};

}  // namespace vormelind
