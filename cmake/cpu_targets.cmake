# The processor a build is made for: CORVATINE_TARGET picks one named target, whose options are
# added to every source. They are added on top of whatever a toolchain file sets, so a
# cross-build names its compiler in the toolchain file and its processor here.
set(CORVATINE_TARGETS x86-64 x86-64-v2 x86-64-v3 x86-64-avx512 x86-64-avx512-vnni native armv8 armv8-dotprod)
set(CORVATINE_TARGET x86-64 CACHE STRING "Processor target, one of: ${CORVATINE_TARGETS}")
set_property(CACHE CORVATINE_TARGET PROPERTY STRINGS ${CORVATINE_TARGETS})

if(CORVATINE_TARGET STREQUAL "x86-64")
  set(CORVATINE_TARGET_OPTIONS -march=x86-64 -msse2)
elseif(CORVATINE_TARGET STREQUAL "x86-64-v2")
  set(CORVATINE_TARGET_OPTIONS -march=x86-64-v2)
elseif(CORVATINE_TARGET STREQUAL "x86-64-v3")
  set(CORVATINE_TARGET_OPTIONS -march=x86-64-v3)
elseif(CORVATINE_TARGET STREQUAL "x86-64-avx512")
  set(CORVATINE_TARGET_OPTIONS -march=x86-64-v4)
elseif(CORVATINE_TARGET STREQUAL "x86-64-avx512-vnni")
  set(CORVATINE_TARGET_OPTIONS -march=x86-64-v4 -mavx512vnni)
elseif(CORVATINE_TARGET STREQUAL "native")
  set(CORVATINE_TARGET_OPTIONS -march=native)
elseif(CORVATINE_TARGET STREQUAL "armv8")
  set(CORVATINE_TARGET_OPTIONS -march=armv8-a)
elseif(CORVATINE_TARGET STREQUAL "armv8-dotprod")
  set(CORVATINE_TARGET_OPTIONS -march=armv8.2-a+dotprod)
else()
  message(FATAL_ERROR "Unknown CORVATINE_TARGET '${CORVATINE_TARGET}'; choose one of: ${CORVATINE_TARGETS}")
endif()

# An x86 target needs an x86 compiler and an ARM target an AArch64 one (see
# cmake/toolchains/aarch64-linux-gnu.cmake); say so now rather than with a compiler error.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
if(CORVATINE_TARGET MATCHES "^armv8")
  set(target_is_arm TRUE)
else()
  set(target_is_arm FALSE)
endif()
if(processor MATCHES "^(aarch64|arm64)$")
  set(compiler_is_arm TRUE)
else()
  set(compiler_is_arm FALSE)
endif()
if(NOT CORVATINE_TARGET STREQUAL "native" AND NOT target_is_arm STREQUAL compiler_is_arm)
  message(FATAL_ERROR "CORVATINE_TARGET ${CORVATINE_TARGET} does not fit the ${CMAKE_SYSTEM_PROCESSOR} "
                      "compiler; for armv8 targets on x86 use the AArch64 toolchain file")
endif()

# The oldest processor of the architecture, for the start-up check that must run everywhere.
if(compiler_is_arm)
  set(CORVATINE_BASELINE_OPTIONS -march=armv8-a)
else()
  set(CORVATINE_BASELINE_OPTIONS -march=x86-64 -mtune=generic)
endif()

add_compile_options(${CORVATINE_TARGET_OPTIONS})
add_compile_definitions(CORVATINE_TARGET="${CORVATINE_TARGET}")
