/*
 * Gives the words for coding-session activities and signals, looked up by number in one array per
 * enumeration. The three activity arrays share words but not positions, so an index must stay with
 * its own enumeration: 2 is "writing" as a ClaudeActivity, "running" as a ShownActivity and
 * "reading" as a SessionActivity.
 */
#include "core/claude_words.h"

#include <iterator>

#include "core/word_tables.h"

namespace vormelind {
namespace {

constexpr const char* kClaudeActivityWords[] = {"thinking", "reading", "writing", "running",
                                                "building", "long_build", "testing", "tests_passed",
                                                "tests_failed", "subagent", "merged", "drink"};
constexpr const char* kShownActivityWords[] = {"reading", "writing", "running", "building",
                                               "testing", "subagent", "merged"};
// Ties the list to the count behind the show mask: a word added without raising the count fails to
// compile.
static_assert(std::size(kShownActivityWords) == kShownActivityCount);
constexpr const char* kSessionActivityWords[] = {"idle", "thinking", "reading", "writing",
                                                 "running", "building", "testing", "subagent"};
constexpr const char* kClaudeSignalWords[] = {"", "waiting_started", "done", "tests_passed",
                                              "tests_failed", "build_failed", "merged", "long_build"};

}  // namespace

// Takes a plain number, so a caller holding an enumerator has to convert it explicitly.
const char* claude_activity_name(uint32_t index) { return word_at(kClaudeActivityWords, index, ""); }
const char* shown_activity_name(uint32_t index) { return word_at(kShownActivityWords, index, ""); }
const char* session_activity_name(SessionActivity v) {
  return word_at(kSessionActivityWords, idx(v), "idle");
}
const char* claude_signal_name(ClaudeSignal v) { return word_at(kClaudeSignalWords, idx(v), ""); }

}  // namespace vormelind
