/*
 * Finds the table of functions for the built-in http client, in the program itself or in a module
 * opened at run time. builtin_http() keeps the outcome of the one search, so a missing module is
 * logged once and not looked for again.
 */
#include "platform/builtin_http.h"

#include <string>

#include "core/platform_services.h"
#include "platform/program_path.h"
#include "platform/shared_library.h"

// Defined only where the client is linked in.
extern "C" const sim::BuiltinHttp* quillop_builtin_http() __attribute__((weak));

namespace sim {
namespace {

const BuiltinHttp* load_builtin_http() {
  // A weak symbol that nothing defines has a null address.
  if (quillop_builtin_http != nullptr) return quillop_builtin_http();
  const std::string program = program_path();
  if (program.empty()) return nullptr;
  // Keeps the slash: "/opt/bin/app" gives "/opt/bin/".
  const std::string folder = program.substr(0, program.rfind('/') + 1);
  // Beside the program in the build, in ../lib/quillop when installed.
  for (const std::string& path :
       {folder + kBuiltinHttpModule, folder + "../lib/quillop/" + kBuiltinHttpModule}) {
    void* module = open_shared_library(path.c_str());
    const BuiltinHttp* (*entry)() = nullptr;
    // The module stays open, because the returned table belongs to it.
    if (module != nullptr && bind_symbol(module, "quillop_builtin_http", entry)) return entry();
  }
  log_printf("sim: the built-in http client is missing (%s)\n", kBuiltinHttpModule);
  return nullptr;
}

}  // namespace

HttpClientLimits& http_client_limits() {
  static HttpClientLimits limits;
  return limits;
}

const BuiltinHttp* builtin_http() {
  static const BuiltinHttp* const http = load_builtin_http();
  return http;
}

}  // namespace sim
