#include "platform/user_environment.h"

#include <string_view>

extern char** environ;

namespace sim {
namespace {

// Written once, before any thread starts, and only read after that.
std::vector<std::string> g_entries;
std::vector<char*> g_pointers;
bool g_kept = false;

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
}

std::vector<std::string> user_environment() {
  return g_kept ? g_entries : current_environment();
}

std::string user_variable(const char* name) {
  const std::string prefix = std::string(name) + "=";
  for (char* const* entry = user_environ(); entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with(prefix)) return *entry + prefix.size();
  }
  return std::string();
}

char* const* user_environ() { return g_kept ? g_pointers.data() : environ; }

}  // namespace sim
