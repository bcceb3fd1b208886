#pragma once

#include <dlfcn.h>

// Libraries needed only for some features (sound, music listening) are
// opened when first used, so a program that never plays a sound never
// loads them.
namespace sim {

// Opens an installed library by its soname; nullptr when it is missing.
inline void* open_shared_library(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Points `call` at the library's function `name`; false when it has none.
template <typename F>
bool bind_symbol(void* library, const char* name, F& call) {
  call = reinterpret_cast<F>(dlsym(library, name));
  return call != nullptr;
}

}  // namespace sim
