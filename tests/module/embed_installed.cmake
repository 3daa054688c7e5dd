# The embedding example against an installed copy of the module, as a host app's build uses it.
#   -DSTEP=install   installs BUILD_DIR into a fresh PREFIX
#   -DSTEP=example   configures and builds examples/embed with only PREFIX to find the module by,
#                    then runs it as STEP=run does
#   -DSTEP=run       runs the example PROGRAM on a fresh data folder in WORK_DIR with HOST_TEXTS and
#                    the art of ASSETS_DIR
# Inputs: BUILD_DIR, PREFIX, SOURCE_DIR, WORK_DIR, HOST_TEXTS, GENERATOR, C_COMPILER, C_FLAGS,
# LINKER_FLAGS, PROGRAM, ASSETS_DIR.
cmake_minimum_required(VERSION 3.22)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
endfunction()

function(run_example program assets)
  file(REMOVE_RECURSE ${WORK_DIR}/data)
  set(ENV{CORVANE_ASSETS_DIR} ${assets})
  run(${program} ${WORK_DIR}/data ${HOST_TEXTS})
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  if(NOT EXISTS ${PREFIX}/include/corvane/corvane.h)
    message(FATAL_ERROR "the header was not installed")
  endif()
elseif(STEP STREQUAL "example")
  file(REMOVE_RECURSE ${WORK_DIR})
  # Nothing but the prefix may lead to the module: no package registry, no build tree.
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/embed -B ${WORK_DIR}/build -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
  file(STRINGS ${WORK_DIR}/build/CMakeCache.txt found REGEX "^corvane_DIR:")
  string(FIND "${found}" "corvane_DIR:PATH=${PREFIX}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "the module was not found in the prefix: ${found}")
  endif()
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
  # The installed art: the library's own default names the prefix it was configured for.
  run_example(${WORK_DIR}/build/corvane-embed ${PREFIX}/share/corvane/assets)
elseif(STEP STREQUAL "run")
  run_example(${PROGRAM} ${ASSETS_DIR})
else()
  message(FATAL_ERROR "STEP must be install, example or run")
endif()
