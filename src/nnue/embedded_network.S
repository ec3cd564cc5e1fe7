/* The default network file, included byte for byte. The assembler finds the file through the
   include directory that embedded_network.cmake passes to it. */
#include "platform/object_format.h"

        READ_ONLY_DATA_SECTION
        .globl CorvatineEmbeddedNetwork
        DATA_OBJECT_TYPE(CorvatineEmbeddedNetwork)
        .balign 64
CorvatineEmbeddedNetwork:
        .incbin "nn-62ef826d1a6d.nnue"
CorvatineEmbeddedNetworkEnd:
        DATA_OBJECT_SIZE(CorvatineEmbeddedNetwork, CorvatineEmbeddedNetworkEnd - CorvatineEmbeddedNetwork)

        .globl CorvatineEmbeddedNetworkSize
        DATA_OBJECT_TYPE(CorvatineEmbeddedNetworkSize)
        .balign 8
CorvatineEmbeddedNetworkSize:
        .quad CorvatineEmbeddedNetworkEnd - CorvatineEmbeddedNetwork
        DATA_OBJECT_SIZE(CorvatineEmbeddedNetworkSize, 8)

        NON_EXECUTABLE_STACK_NOTE
