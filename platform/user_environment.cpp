/*
 * Keeps the environment and the open-file limit as they were at the first keep_user_environment
 * call, so later changes in this process don't alter what the readers return. Before that call
 * they read the live environment.
 */
#include "platform/user_environment.h"

#include <sys/resource.h>

#include <algorithm>
#include <string_view>

extern char** environ;

namespace sim {
namespace {

// Written once, before any thread starts, and only read after that.
std::vector<std::string> g_entries;
// Points into the strings of g_entries, so those must not change once this is filled; ends with a
// null pointer, as environ does.
std::vector<char*> g_pointers;
bool g_kept = false;
rlimit g_descriptors{};
bool g_has_descriptors = false;

std::vector<std::string> current_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace

void keep_user_environment() {
  if (g_kept) return;
  g_kept = true;
  g_entries = current_environment();
  for (std::string& entry : g_entries) g_pointers.push_back(entry.data());
  g_pointers.push_back(nullptr);
  g_has_descriptors = ::getrlimit(RLIMIT_NOFILE, &g_descriptors) == 0;
}

std::vector<std::string> user_environment() {
  return g_kept ? g_entries : current_environment();
}

std::string user_variable(const char* name) {
  // With the "=" included, "TZ" doesn't match "TZDIR=/x". An unset variable and an empty one both
  // give an empty string.
  const std::string prefix = std::string(name) + "=";
  for (char* const* entry = user_environ(); entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with(prefix)) return *entry + prefix.size();
  }
  return std::string();
}

char* const* user_environ() { return g_kept ? g_pointers.data() : environ; }

// With a kept soft limit of 1024 and 4096 now, it sets 1024, or 512 if the hard limit is now 512.
void give_started_descriptor_limit() {
  if (!g_has_descriptors) return;
  rlimit now{};
  if (::getrlimit(RLIMIT_NOFILE, &now) != 0 || now.rlim_cur == g_descriptors.rlim_cur) return;
  // The hard limit stays as it is now: the soft one may never pass it.
  now.rlim_cur = std::min(g_descriptors.rlim_cur, now.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &now);
}

}  // namespace sim
