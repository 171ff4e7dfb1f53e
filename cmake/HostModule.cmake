# host_module(NAME <name> [TEST_SUPPORT] [DEPS <targets>...] [PUBLIC_LIBS <libs>...]
#             [TEST_LIBS <libs>...] [EXCLUDE <file names>...])
#
# One static library per folder, named host_<folder> with the alias host::<folder>. Its sources are
# the folder's .cpp files (recursively) except tests (*_test.cpp) and fuzz targets (*_fuzz.cpp).
# The folder's tests, when it has any, form one gtest binary <folder>_tests registered in CTest,
# linked with the shared fixtures (host::testing) and the process reset after every test
# (testing/process_reset_listener.cpp); each *_fuzz.cpp becomes a libFuzzer target of
# the same name (see host_fuzz). The library, its tests and its fuzz targets are built with the
# host's warning set (host_warnings, PRIVATE).
#
# TEST_SUPPORT marks the shared fixtures themselves (testing/): their library is not one of the
# host's libraries (HOST_LIBRARIES, which the benchmarks link) and their own tests do not link it
# a second time.
function(host_module)
  cmake_parse_arguments(M "TEST_SUPPORT" "NAME" "DEPS;PUBLIC_LIBS;TEST_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  set(fuzz_sources "")
  foreach(src ${all_sources})
    get_filename_component(src_name ${src} NAME)
    if(src_name IN_LIST M_EXCLUDE)
      continue()
    endif()
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "_fuzz\\.cpp$")
      list(APPEND fuzz_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()

  set(target host_${M_NAME})
  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_DEPS} ${M_PUBLIC_LIBS})
    target_link_libraries(${target} PRIVATE host_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_DEPS} ${M_PUBLIC_LIBS})
  endif()
  add_library(host::${M_NAME} ALIAS ${target})
  if(M_TEST_SUPPORT)
    set(fixtures "")
  else()
    set(HOST_LIBRARIES ${HOST_LIBRARIES} ${target} CACHE INTERNAL "")
    set(fixtures host::testing)
  endif()

  if(test_sources)
    add_executable(${M_NAME}_tests ${test_sources})
    target_link_libraries(${M_NAME}_tests PRIVATE ${target} ${fixtures} ${M_TEST_LIBS}
                          host_test_reset GTest::gmock GTest::gtest_main host_warnings)
    gtest_discover_tests(${M_NAME}_tests
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${M_NAME})
  endif()

  foreach(src ${fuzz_sources})
    get_filename_component(fuzz_name ${src} NAME_WE)
    # The seeds lie beside the target's source: <its folder>/fuzz_corpus/<target name>.
    get_filename_component(fuzz_dir ${src} DIRECTORY)
    set(corpus ${fuzz_dir}/fuzz_corpus/${fuzz_name})
    if(EXISTS ${corpus})
      host_fuzz(NAME ${fuzz_name} SOURCES ${src} DEPS ${target} CORPUS ${corpus})
    else()
      host_fuzz(NAME ${fuzz_name} SOURCES ${src} DEPS ${target})
    endif()
  endforeach()
endfunction()

# host_fuzz(NAME <name> SOURCES <files>... DEPS <targets>... [CORPUS <dir>] [MIN_EDGES <n>])
#
# A libFuzzer target, built only with HOST_FUZZ on clang; a short run of it is a CTest test, which
# also fails when the run covers MIN_EDGES coverage edges or fewer (default 500). A target whose
# libraries carry no coverage instrumentation sees only its own file, about 200 edges, and mutates
# blind (tools/check_fuzz_coverage.py).
function(host_fuzz)
  cmake_parse_arguments(F "" "NAME;CORPUS;MIN_EDGES" "SOURCES;DEPS" ${ARGN})
  if(NOT HOST_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT F_MIN_EDGES)
    set(F_MIN_EDGES 500)
  endif()
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${F_NAME} PRIVATE ${F_DEPS} host_warnings)
  # libFuzzer writes new inputs into the first corpus folder: give it one in the build tree, so
  # the seeds in the source tree stay as they are.
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}_corpus)
  file(MAKE_DIRECTORY ${work_corpus})
  set(corpus_args ${work_corpus})
  if(F_CORPUS)
    list(APPEND corpus_args ${F_CORPUS})
  endif()
  # A fixed seed: the short run is the same run every time (a fresh build tree starts from the
  # seeds alone), so a test run never depends on what a random mutation happened to find.
  add_test(NAME fuzz.${F_NAME}
           COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_fuzz_coverage.py
                   ${F_MIN_EDGES} $<TARGET_FILE:${F_NAME}>
                   -seed=1 -runs=20000 -max_len=4096 -rss_limit_mb=2048 ${corpus_args})
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz)
endfunction()
