/* The default network file, included byte for byte. The assembler finds the file through the
   include directory that embedded_network.cmake passes to it. */
        .section .rodata
        .globl CorvatineEmbeddedNetwork
        .type CorvatineEmbeddedNetwork, @object
        .balign 64
CorvatineEmbeddedNetwork:
        .incbin "nn-62ef826d1a6d.nnue"
CorvatineEmbeddedNetworkEnd:
        .size CorvatineEmbeddedNetwork, CorvatineEmbeddedNetworkEnd - CorvatineEmbeddedNetwork

        .globl CorvatineEmbeddedNetworkSize
        .type CorvatineEmbeddedNetworkSize, @object
        .balign 8
CorvatineEmbeddedNetworkSize:
        .quad CorvatineEmbeddedNetworkEnd - CorvatineEmbeddedNetwork
        .size CorvatineEmbeddedNetworkSize, 8

        .section .note.GNU-stack, "", @progbits
