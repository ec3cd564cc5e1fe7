# The cluster build (-DCORVATINE_CLUSTER=ON): the engine's ranks, started by mpirun, search as
# one engine over Open MPI. The ordinary build neither needs nor links MPI.
if(WIN32)
  if(CORVATINE_CLUSTER)
    message(STATUS "The cluster build is for Linux only: this Windows build leaves CORVATINE_CLUSTER out.")
  else()
    message(STATUS "Windows build: no cluster build (CORVATINE_CLUSTER is for Linux only).")
  endif()
  set(CORVATINE_CLUSTER OFF)
endif()

set(CORVATINE_CLUSTER_LIBRARIES)
if(CORVATINE_CLUSTER)
  set(MPI_CXX_SKIP_MPICXX ON)  # the C interface only
  find_package(MPI COMPONENTS CXX)
  if(NOT MPI_CXX_FOUND)
    message(FATAL_ERROR "The cluster build needs MPI: apt-get install openmpi-bin libopenmpi-dev")
  endif()
  find_program(CORVATINE_MPIRUN NAMES mpirun REQUIRED)
  add_compile_definitions(CORVATINE_CLUSTER)
  set(CORVATINE_CLUSTER_LIBRARIES MPI::MPI_CXX)
  message(STATUS "Cluster build: MPI ${MPI_CXX_VERSION}, ranks started with ${CORVATINE_MPIRUN}")
endif()
