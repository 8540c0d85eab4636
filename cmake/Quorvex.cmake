# Build helpers shared by every component.
include_guard(GLOBAL)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Warnings for our own code only.
add_library(quorvex_warnings INTERFACE)
target_compile_options(quorvex_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-unused-parameter)

if(QUORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUORVEX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QUORVEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUORVEX_FUZZ needs clang (CXX=clang++-14)")
  endif()
  # Coverage feedback from every library the fuzz targets link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Adds every direct subfolder of dir (relative to the current source folder)
# that has a CMakeLists.txt, in sorted order.
function(quorvex_add_subfolders)
  # ARGV0 may leak in from a calling function's scope: trust ARGC only.
  set(dir .)
  if(ARGC GREATER 0)
    set(dir ${ARGV0})
  endif()
  file(GLOB subs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT subs)
  foreach(sub IN LISTS subs)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${sub}/CMakeLists.txt)
      cmake_path(APPEND dir ${sub} OUTPUT_VARIABLE path)
      cmake_path(NORMAL_PATH path)
      add_subdirectory(${path})
    endif()
  endforeach()
endfunction()

# Adds each given folder: the folder itself when it has a CMakeLists.txt,
# else every subfolder of it that has one.
function(quorvex_add_components)
  foreach(top IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${top}/CMakeLists.txt)
      add_subdirectory(${top})
    else()
      quorvex_add_subfolders(${top})
    endif()
  endforeach()
endfunction()

# quorvex_library(name SOURCES ... [DEPS ...] [PUBLIC_DEPS ...] [SHARED])
function(quorvex_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE quorvex_warnings ${A_DEPS} PUBLIC ${A_PUBLIC_DEPS})
endfunction()

# quorvex_use_print_module(target): target loads the print module (PDF
# output) and finds it in the build tree as it does beside its installed
# libraries.
function(quorvex_use_print_module target)
  set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "$<TARGET_FILE_DIR:quorvex_print>")
  add_dependencies(${target} quorvex_print)
endfunction()

# quorvex_test(name SOURCES ... [DEPS ...] [ENV VAR=value] [LABELS ...])
# A GoogleTest binary registered with CTest, one CTest entry per test case.
function(quorvex_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE quorvex_warnings ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  # Test discovery splits an ENVIRONMENT list, so ENV takes one VAR=value;
  # paths of the build reach the tests as compile definitions.
  target_compile_definitions(${name} PRIVATE QUORVEX_BUILD_DIR="${PROJECT_BINARY_DIR}")
  # An empty LABELS value would vanish from the list and shift the pairs.
  set(props "")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_ENV)
    list(APPEND props ENVIRONMENT "${A_ENV}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${props} DISCOVERY_TIMEOUT 60)
endfunction()

# quorvex_bench(name SOURCES ... [DEPS ...])
function(quorvex_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE quorvex_warnings ${A_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# quorvex_fuzzer(name SOURCES ... [DEPS ...] [RUNS n] [DICT file] [AVCODEC])
# A libFuzzer target with its seed corpus (QUORVEX_FUZZ_SEEDS/name, made by
# fuzz_seeds) and optional dictionary (fuzz/dict/file), also registered as a
# short CTest smoke run that starts from the seeds. New inputs of the smoke
# run go to a scratch folder, never into the seeds. Each target is listed in
# QUORVEX_FUZZ_LIST/name for scripts/fuzz.sh (binary, seeds, dictionary, and
# "libavcodec" for an AVCODEC target, whose inputs run through libavcodec's
# decoders and whose speed is bounded by them, else "own").
set(QUORVEX_FUZZ_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds)
set(QUORVEX_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz/targets)
function(quorvex_fuzzer name)
  cmake_parse_arguments(A "AVCODEC" "RUNS;DICT" "SOURCES;DEPS" ${ARGN})
  if(NOT A_RUNS)
    set(A_RUNS 5000)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE quorvex_warnings ${A_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(${name} fuzz_seeds)
  set(seeds ${QUORVEX_FUZZ_SEEDS}/${name})
  set(dict "")
  set(dict_option "")
  if(A_DICT)
    set(dict ${PROJECT_SOURCE_DIR}/fuzz/dict/${A_DICT})
    set(dict_option -dict=${dict})
  endif()
  set(bound own)
  if(A_AVCODEC)
    set(bound libavcodec)
  endif()
  file(GENERATE OUTPUT ${QUORVEX_FUZZ_LIST}/${name} CONTENT "$<TARGET_FILE:${name}>\n${seeds}\n${dict}\n${bound}\n")
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}.smoke)
  add_test(NAME fuzz.${name}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1\" && shift && exec \"$@\"" smoke ${scratch}
      $<TARGET_FILE:${name}> -runs=${A_RUNS} -max_total_time=10 -max_len=65536 -seed=1 -rss_limit_mb=2048
      ${dict_option} ${scratch} ${seeds})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()

# FFmpeg and friends through pkg-config.
macro(quorvex_find_ffmpeg)
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavutil)
endmacro()
