# Which libraries are shared. A library that keeps process-wide state which
# several modules of one process must see as one (the registry connection, COM
# initialisation and error info, the window framework's script, the platform
# library's current store and message procedures: tvmx_win, tvmx_com, tvmx_ui,
# tvmx_morvex) is a shared library, as are the COM modules and resource modules
# that are loaded by name. Every other library of ours is static and linked
# into the programs and modules that use it: a short run (a trigger program per
# element of a checkin) then maps and binds fewer objects.

# Shared libraries call their own functions directly, not through the
# dynamic linker's symbol look-up: most programs here are short runs (a
# trigger program per element of a checkin) that load a dozen libraries and
# modules, and binding every internal call at run time was a large part of
# such a run. Nothing here replaces a library's function from outside it.
add_compile_options(-fno-semantic-interposition)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:-Wl,-Bsymbolic-functions>
                 $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>:-Wl,-Bsymbolic-functions>
                 -Wl,-O1)
# Programs name the C++ runtime and SQLite first among their libraries. Both
# bind all their own symbols when they are loaded, and the dynamic linker looks
# each one up in the libraries in that order: found at once instead of after
# every library of ours. (Left out under the sanitizers, whose runtime must
# come first.)
if(NOT TVMX_SANITIZE)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-Wl,--no-as-needed,-lstdc++,-lsqlite3>)
endif()

# tvmx_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# A GoogleTest executable in bin/tests, registered with CTest test by test.
function(tvmx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} tvmx_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/tests)
  set(props TIMEOUT 300)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# tvmx_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark executable in bin/bench; not run by the tests.
function(tvmx_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TVMX_BENCH)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} tvmx_test_support benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/bench)
endfunction()

# tvmx_install(<targets...>)
# Installed layout: programs in <prefix>/bin, shared libraries and modules in
# <prefix>/lib/tvmx, where every program and library looks for its siblings.
function(tvmx_install)
  install(TARGETS ${ARGN} RUNTIME DESTINATION bin LIBRARY DESTINATION lib/tvmx)
endfunction()
