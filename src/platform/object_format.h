/* Assembler directives for read-only data objects, which ELF (Linux) and PE/COFF (Windows)
   object files write differently; included by the .S files that assemble data into the
   program. COFF has no symbol types or sizes and no stack note. */
#pragma once

#ifdef _WIN32
#define READ_ONLY_DATA_SECTION .section .rdata, "dr"
#define DATA_OBJECT_TYPE(name)
#define DATA_OBJECT_SIZE(name, length)
#define NON_EXECUTABLE_STACK_NOTE
#else
#define READ_ONLY_DATA_SECTION .section .rodata
#define DATA_OBJECT_TYPE(name) .type name, @object
#define DATA_OBJECT_SIZE(name, length) .size name, length
#define NON_EXECUTABLE_STACK_NOTE .section .note.GNU-stack, "", @progbits
#endif
