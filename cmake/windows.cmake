# Compiler and linker settings of the Windows executable.

# One self-contained .exe: the C++ runtime and the thread library are linked in, so nothing
# has to be installed beside the program.
add_link_options(-static)

# The Windows ABI aligns the stack to 16 bytes only, and g++ does not realign it for 32-byte
# vector spills; unaligned vector moves (as fast on aligned data) keep AVX2 code from faulting.
add_compile_options(-Wa,-muse-unaligned-vector-move)
