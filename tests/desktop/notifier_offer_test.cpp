/*
 * Drives a NotifierOffer through strings of tray events and checks what it asks for in return: an
 * offer, a question about the host, a reading of the item list, a retry, or giving up. The helper
 * turns letters into calls and sums the steps that come back, so the tests compare totals and not
 * the moment a step was asked for. State lives in the offer object, so a second run on the same
 * object goes on where the first stopped. The last test checks which list entries count as the
 * program's own item.
 */
#include "desktop/tray/notifier_offer.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

// What a run of events asked for, in all.
struct Tally {
  int offers = 0;
  int asks = 0;
  int retries = 0;
  int gave_up = 0;
  int lists = 0;
};

// One letter an event: W/w the watcher came/left, H/h a host came/left,
// A/a the host answer yes/no, T/R the offer taken/refused, U no answer to
// the offer in time, L/l the list with/without the item, u the list
// unread, r the retry's time, M no item to offer.
Tally run(NotifierOffer& offer, const std::string& events) {
  // Starts at zero for each run, while the offer keeps its state: totals cover this string alone.
  Tally tally;
  for (char event : events) {
    OfferStep step;
    switch (event) {
      case 'W': step = offer.watcher_came(); break;
      case 'w': step = offer.watcher_left(); break;
      case 'H': step = offer.host_came(); break;
      case 'h': step = offer.host_left(); break;
      case 'A': step = offer.host_answer(true); break;
      case 'a': step = offer.host_answer(false); break;
      case 'T': step = offer.offer_answer(true); break;
      case 'R': step = offer.offer_answer(false); break;
      case 'U': step = offer.offer_unanswered(); break;
      case 'u': step = offer.list_unread(); break;
      case 'L': step = offer.items_listed(true); break;
      case 'l': step = offer.items_listed(false); break;
      case 'r': step = offer.retry_due(); break;
      case 'M': step = offer.item_missing(); break;
      // A space only parts the letters for the reader; continue here goes on with the loop, so
      // nothing is added to the tally.
      case ' ': continue;
      // A mistyped letter fails the test but does not stop it, and the rest of the string still
      // runs.
      default: ADD_FAILURE() << "no event " << event; continue;
    }
    // A step can ask for several things at once, so its members are summed one by one.
    tally.offers += step.offer;
    tally.asks += step.ask_host;
    tally.retries += step.retry;
    tally.gave_up += step.gave_up;
    tally.lists += step.ask_items;
  }
  return tally;
}

// The watcher's arrival makes the first offer. In "W H T l r T", H adds none since one is on its
// way, T has it held, l with a host present is a failed try that asks for a retry, and r makes the
// second offer: 2 offers, 1 retry, 1 try. With five refusals the first four ask for a retry and
// the fifth gives up, so the last r offers nothing.
TEST(NotifierOffer, OffersOnceForEachArrivalAndAgainForEachDropUntilTheFifthTry) {
  struct Case {
    const char* what;
    const char* events;
    int offers;
    int retries;
    int gave_up;
    // True at the end only if the watcher holds the item and a host is there: "W T a" ends held
    // but not shown.
    bool shown;
    // The count left at the end, not a total: a new host or watcher sets it back to 0. So "W H T l
    // H T r" ends at 0 after one failed try, and its late r finds no retry due.
    int32_t tries;
  };
  const Case cases[] = {
      {"a watcher and its host right after it: one offer", "W H T", 1, 0, 0, true, 0},
      {"a host while the watcher holds the item: none", "W T A H", 1, 0, 0, true, 0},
      {"a watcher before its host: held, shown once the host comes", "W T a H", 1, 0, 0, true, 0},
      {"a watcher without a host: held, not shown", "W T a", 1, 0, 0, false, 0},
      {"refused: again 3 s later", "W R r T A", 2, 1, 0, true, 1},
      {"refused five times: no sixth try", "W R r R r R r R r R r", 5, 4, 1, false, 5},
      {"a new host after the fifth: tried anew", "W R r R r R r R r R H T", 6, 4, 1, true, 0},
      {"dropped while a host is there: a failed try, offered again",
       "W H T l r T", 2, 1, 0, true, 1},
      {"dropped five times: nothing more", "W H T l r T l r T l r T l r T l r", 5, 4, 1, false, 5},
      {"dropped five times, then a host arrives", "W H T l r T l r T l r T l r T l H T", 6, 4, 1,
       true, 0},
      {"drops count with refusals", "W H R r T l r R r T l r R", 5, 4, 1, false, 5},
      {"a new host while a retry is due: at once", "W H T l H T r", 2, 1, 0, true, 0},
      {"left the list without a host: offered when one comes", "W T a l H T", 2, 0, 0, true, 0},
      {"the host's answer says it came: offered", "W T a l A T", 2, 0, 0, true, 0},
      {"a list without it while the offer is on its way: nothing", "W H l T", 1, 0, 0, true, 0},
      {"a list without an item never held: nothing", "W H R l", 1, 1, 0, false, 1},
      {"picked up by the watcher itself: held, no retry", "W H R L r", 1, 1, 0, true, 1},
      {"the host goes and comes back: shown without an offer", "W H T h a A", 1, 0, 0, true, 0},
      {"the watcher leaves: not shown, no retry", "W H T l w r", 1, 1, 0, false, 0},
      {"a watcher again: tried anew", "W R r R r R r R r R w W T A", 6, 4, 1, true, 0},
      {"an answer from before the watcher left: nothing", "W w T R", 1, 0, 0, false, 0},
      {"nothing is offered without a watcher", "H A L l r", 0, 0, 0, false, 0},
      // An offer the watcher holds without answering it in time (GNOME Shell
      // answers once its start is over): its list tells.
      {"no answer in time, in the list: held, not offered again", "W H U L r", 1, 0, 0, true, 0},
      {"no answer in time, not in the list: a failed try", "W H U l r T", 2, 1, 0, true, 1},
      {"no answer in time, the list unread: a failed try", "W H U u r T", 2, 1, 0, true, 1},
      {"no answer five times, never listed: nothing more", "W H U l r U l r U u r U l r U l r", 5,
       4, 1, false, 5},
      {"an unread list after an answer: nothing", "W H T u l r T", 2, 1, 0, true, 1},
      // Only offers that reached the watcher are tries.
      {"no item to offer: not a try, no retry", "W H M r", 1, 0, 0, false, 0},
      {"no item: offered again with the next host", "W H M r H T", 2, 0, 0, true, 0},
      {"no item: offered again with the next watcher", "W H M w W T A", 2, 0, 0, true, 0},
      {"no item, then dropped five times: five tries", "W H M H T l r T l r T l r T l r T l r", 6,
       4, 1, false, 5},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, or the tries and the known host of one case would leak into
    // the next.
    NotifierOffer offer;
    Tally tally = run(offer, c.events);
    EXPECT_EQ(tally.offers, c.offers) << c.what;
    EXPECT_EQ(tally.retries, c.retries) << c.what;
    EXPECT_EQ(tally.gave_up, c.gave_up) << c.what;
    EXPECT_EQ(offer.shown(), c.shown) << c.what;
    EXPECT_EQ(offer.tries(), c.tries) << c.what;
    // Each string ends with its offer settled, be it taken, refused, unlisted, without an item or
    // dropped with the watcher, so none may still be on its way.
    EXPECT_FALSE(offer.pending()) << c.what;
  }
}

// Whether a host is there is asked when the item is held and that is not known. The runs on one
// object build on each other: after "W T" the item is held, so "A h" starts from there.
TEST(NotifierOffer, AsksForTheHostOnlyWhenItIsNotKnown) {
  NotifierOffer offer;
  EXPECT_EQ(run(offer, "W T").asks, 1);  // taken before any host said a word
  EXPECT_EQ(run(offer, "A h").asks, 1);  // one host went; others may stay
  NotifierOffer hosted;
  // H comes before T, so the host is known by the time the item is taken.
  EXPECT_EQ(run(hosted, "W H T").asks, 0);
  // An unanswered offer: the list is read once, and shows it taken.
  NotifierOffer unanswered;
  // U asks for the list, L finds the item in it and counts as taken, and only then is the host
  // asked about: one list, one question.
  Tally tally = run(unanswered, "W U L");
  EXPECT_EQ(tally.lists, 1);
  EXPECT_EQ(tally.asks, 1);
  // Both runs feed the same letters to an offer with nothing pending, so the order in which the
  // two sides are evaluated does not matter.
  EXPECT_EQ(run(hosted, "U L").asks + run(hosted, "U L").lists, 0);  // nothing pending
}

// A name matches only if the entry ends after it or goes on with "/" or "@/". A bare prefix test
// would take ":1.70/StatusNotifierItem" for ":1.7".
TEST(NotifierOffer, OwnItemIsTheNameAloneOrFollowedByAPath) {
  struct Case {
    const char* entry;
    bool own;
  };
  const std::string service = "org.kde.StatusNotifierItem-42-1";
  const std::string unique = ":1.7";
  const Case cases[] = {
      {"org.kde.StatusNotifierItem-42-1", true},
      {"org.kde.StatusNotifierItem-42-1/StatusNotifierItem", true},
      {":1.7/StatusNotifierItem", true},
      {":1.7", true},
      {":1.7@/StatusNotifierItem", true},
      {"org.kde.StatusNotifierItem-42-12", false},
      {":1.70/StatusNotifierItem", false},
      {":1.70@/StatusNotifierItem", false},
      {":1.7#/StatusNotifierItem", false},
      {"org.kde.StatusNotifierItem-42", false},
      {"", false},
      {"/StatusNotifierItem", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_own_item(c.entry, service, unique), c.own) << c.entry;
  // An item that goes by its unique name alone.
  EXPECT_TRUE(is_own_item(":1.7@/StatusNotifierItem", unique, unique));
  // With the unique name given for both, an entry under the service name is no longer the
  // program's own.
  EXPECT_FALSE(is_own_item(service, unique, unique));
  // Empty names match nothing; otherwise an empty entry, or one that is only a path, would pass
  // for the own item.
  EXPECT_FALSE(is_own_item("", "", ""));
  EXPECT_FALSE(is_own_item("/StatusNotifierItem", "", ""));
}

}  // namespace
}  // namespace tavik
