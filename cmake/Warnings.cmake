# Warnings for the project's own targets.
add_library(ct_warnings INTERFACE)
target_compile_options(ct_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wformat=2
  -Wimplicit-fallthrough
  # HACK: g++ 12 reports mismatched new/delete for coroutine frames whose
  # promise provides its own operator new.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-mismatched-new-delete>)
