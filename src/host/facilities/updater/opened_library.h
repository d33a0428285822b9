#pragma once
// The updater's libraries (libcurl, libsodium) are opened when it first needs
// them rather than with the program: most runs never check for an update, and
// a library linked in costs every run its pages (libcurl, with the TLS and the
// other libraries it brings, some 2.5 MiB). Each is opened by the name its ABI
// has, and never closed.
#include <dlfcn.h>

namespace zun::host {

// Points `function` at `name` in `library`; false when the library lacks it.
template <typename F>
bool find_function(void* library, F*& function, const char* name) {
  function = reinterpret_cast<F*>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace zun::host
