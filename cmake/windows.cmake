# Compiler and linker settings of the Windows executable.

# One self-contained .exe: the C++ runtime and the thread library are linked in, so nothing
# has to be installed beside the program.
add_link_options(-static)

# The Windows ABI aligns the stack to 16 bytes only, and g++ does not realign it for 32-byte
# vector spills; unaligned vector moves (as fast on aligned data) keep AVX2 code from faulting.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# Built programs run on the build machine under Wine: the test programs when CTest runs them
# (the emulator) and the engine for scripts and the self-play referee (corvatine-wine).
find_program(CORVATINE_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(CORVATINE_WINE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/engine_under_wine.in ${CMAKE_BINARY_DIR}/corvatine-wine @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
