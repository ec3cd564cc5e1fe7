# One system's side of a platform service lives in a file named for it: foo_linux.cpp is built
# only for Linux, foo_windows.cpp only for Windows. corvatine_system_sources drops the files of
# the other system from a source list.
if(WIN32)
  set(CORVATINE_OTHER_SYSTEM linux)
else()
  set(CORVATINE_OTHER_SYSTEM windows)
endif()

function(corvatine_system_sources list_name)
  set(sources ${${list_name}})
  list(FILTER sources EXCLUDE REGEX "_${CORVATINE_OTHER_SYSTEM}(_test)?\\.(cpp|S)$")
  set(${list_name} ${sources} PARENT_SCOPE)
endfunction()
