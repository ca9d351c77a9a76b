# Settings shared by every target. Floating-point results are part of the
# product: no contraction into fused multiply-adds, no fast-math, no
# machine-specific code generation.
add_library(kageo_settings INTERFACE)
target_compile_features(kageo_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(kageo_settings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off -fno-fast-math>)
if(MINGW)
  # Windows programs that need no runtime DLLs beside them.
  target_link_options(kageo_settings INTERFACE -static)
endif()

add_library(kageo_warnings INTERFACE)
target_compile_options(kageo_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wdouble-promotion>
  $<$<AND:$<BOOL:${KAGEO_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Werror>)
