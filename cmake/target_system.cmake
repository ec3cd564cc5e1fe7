# What the build does differently for the system the program runs on (Linux, or Windows when
# cross-built with cmake/toolchains/mingw-w64-x86_64.cmake).

# One system's side of a platform service lives in a file named for it: foo_linux.cpp is built
# only for Linux, foo_windows.cpp only for Windows (tests likewise: foo_windows_test.cpp).
if(WIN32)
  set(CORVATINE_OTHER_SYSTEM linux)
else()
  set(CORVATINE_OTHER_SYSTEM windows)
endif()

# Likewise foo_mpi.cpp is built only in the cluster build and foo_single.cpp only without it.
function(corvatine_system_sources list_name)
  set(sources ${${list_name}})
  list(FILTER sources EXCLUDE REGEX "_${CORVATINE_OTHER_SYSTEM}(_test)?\\.(cpp|S)$")
  if(CORVATINE_CLUSTER)
    list(FILTER sources EXCLUDE REGEX "_single(_test)?\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_mpi(_test)?\\.cpp$")
  endif()
  set(${list_name} ${sources} PARENT_SCOPE)
endfunction()

# A path on the build machine as the built programs see it: the Windows programs run under
# Wine, which shows the Linux file system as drive Z:.
function(corvatine_target_path out path)
  if(WIN32)
    string(REPLACE "/" "\\\\" path "${path}")
    set(path "Z:${path}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows.cmake)
endif()
