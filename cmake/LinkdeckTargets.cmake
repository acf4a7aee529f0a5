# Helpers that give every target of ours the same warnings and test wiring.

function(linkdeck_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# linkdeck_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public headers live in include/.
function(linkdeck_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  linkdeck_warnings(${name})
endfunction()

# linkdeck_tests(<name> [TSAN] [SERIAL] SOURCES ... DEPS ... [ENVIRONMENT VAR=value ...])
# One GoogleTest executable per library, discovered by CTest. TSAN marks a suite whose
# concurrency scripts/test also runs under ThreadSanitizer (label "tsan"); add the target
# to scripts/test's tsan list as well. SERIAL runs its tests alone. ENVIRONMENT is set on every discovered test.
function(linkdeck_tests name)
  if(NOT LINKDECK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN;SERIAL" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main
                                        linkdeck_test_sanitizer_options)
  linkdeck_warnings(${name})
  set(label unit)
  if(ARG_TSAN)
    set(label tsan)
  endif()
  set(env_property)
  if(ARG_ENVIRONMENT)
    set(env_property ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  # SERIAL: end-to-end suites whose many timed steps a fully loaded machine can starve run
  # with no other test beside them.
  set(serial_property)
  if(ARG_SERIAL)
    set(serial_property RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${label} ${env_property} ${serial_property})
endfunction()

# linkdeck_test_data(<macro> <folder> <source>...): names a fixture folder to the sources that
# read it. On the whole target the definition would put the checkout's absolute path into
# every one of its compile commands, and none of them would hit in the shared compile cache
# from another checkout.
function(linkdeck_test_data macro folder)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS "${macro}=\"${folder}\"")
endfunction()

# linkdeck_fuzz_target(<name> SOURCES ... LIBS ...)
# One libFuzzer executable, <name>_fuzz, built from fuzz/<name>_fuzz.cpp by convention, with
# its seed corpus in fuzz/corpus/<name>/ and an optional dictionary fuzz/<name>.dict;
# scripts/fuzz and scripts/test find targets by that layout. The fuzz preset (clang) builds it
# for libFuzzer; the asan preset builds it with a driver that only replays the corpus.
function(linkdeck_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_fuzz ${ARG_SOURCES})
  target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
  if(LINKDECK_BUILD_FUZZ)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    # The sanitizer builds replay the corpora with a plain driver instead of fuzzing.
    target_sources(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  endif()
  linkdeck_warnings(${name}_fuzz)
  add_dependencies(linkdeck_fuzzers ${name}_fuzz)
endfunction()
