# The default network is assembled into corvatine_nnue byte for byte (.incbin).
set(CORVATINE_NETWORK_DIR ${CMAKE_SOURCE_DIR}/src/nnue/networks)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/nnue/embedded_network.S PROPERTIES
  COMPILE_OPTIONS "-Wa,-I${CORVATINE_NETWORK_DIR}"
  OBJECT_DEPENDS ${CORVATINE_NETWORK_DIR}/nn-62ef826d1a6d.nnue)
