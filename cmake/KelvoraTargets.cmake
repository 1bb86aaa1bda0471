# kv_add_library(name LIBS...): one static library from every source of the current folder
# (and its subfolders) but main.cpp, with the repository root on the include path.
function(kv_add_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    # A subsystem without sources yet still passes its dependencies on.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# Put before the command of every test case: the case's clock starts before its X server, bus or program.
set(KV_CASE_CLOCK ${CMAKE_SOURCE_DIR}/tests/case-clock)
# ctest's time-out of a case in seconds, which the case is told as KV_CASE_TIMEOUT: its bound, three
# quarters of it, and its end with stacks before it count from there (tests/CaseWatch.cpp). One
# figure for both, so that they never part.
set(KV_CASE_TIMEOUT 120)

# kv_add_test_folder(name [NO_DISPLAY] LIBS...): one GoogleTest program from the sources of the
# current test folder, registered with ctest case by case. Tests run with a pinned locale and zone
# and offscreen Qt; every process makes a home of its own (tests/TestHome.cpp), the settings' machine
# scope in it, so nothing of the developer's, nor of another case, leaks in. NO_DISPLAY runs the
# program with no Qt platform at all, which shows that it needs no windows.
function(kv_add_test_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 TEST "NO_DISPLAY" "" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/TestHome.cpp ${CMAKE_SOURCE_DIR}/tests/CaseWatch.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  _kv_test_program_compile_options(${name})
  # Half of a test batch's compile is reading its headers (the program's own, the test support's,
  # the widgets' and the web engine's): in a batch of 8 of the program's cases, reading only their
  # headers took 28 s of the processor of the batch's 55. Batches twice as large read them half
  # as often; the largest program still compiles in five batches side by side.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  target_link_libraries(${name} PRIVATE ${TEST_UNPARSED_ARGUMENTS} kv_platform_core GTest::gtest GTest::gmock
                                        GTest::gtest_main)
  _kv_use_test_headers(${name})
  target_compile_definitions(${name} PRIVATE
    KV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KV_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts"
    KV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # ctest cannot hand a list of variables through discovered test properties, so every test
  # program starts under env with the pinned values instead; KV_CASE_TIMEOUT is ctest's time-out
  # below, whose clock tests/case-clock starts before anything of the case (tests/CaseWatch.cpp).
  set(environment "${KV_CASE_CLOCK};env;LC_ALL=C.UTF-8;TZ=Europe/Berlin;KV_CASE_TIMEOUT=${KV_CASE_TIMEOUT};QT_QPA_PLATFORM=offscreen")
  if(TEST_NO_DISPLAY)
    set(environment "${KV_CASE_CLOCK};env;-u;QT_QPA_PLATFORM;LC_ALL=C.UTF-8;TZ=Europe/Berlin;KV_CASE_TIMEOUT=${KV_CASE_TIMEOUT}")
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${environment}")
  # The cases are found once the folder's CMakeLists has been read, so that those registered on
  # X below it (kv_add_test_on_x) are left out here: a case is listed once, where it can run.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kv_discover_tests ${name})")
endfunction()

# A test program's own code spends its time waiting for the program it drives, while the test
# programs take nearly two thirds of a build from scratch, most of it optimizing their GoogleTest
# assertions: unoptimized, a batch compiles in about half the time it took at -O1. The libraries
# under test keep the build type's optimization.
function(_kv_test_program_compile_options name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
endfunction()

# kv_add_test_headers(): in a unity build, the headers that every batch of a test program would
# read anew, GoogleTest's and Qt's core ones, compiled once for all test programs (the target
# kv_test_headers). Texts print as text in the failures of every test program, whichever header
# compares them: tests/support/QStringPrinter.h comes before any source, and so among these.
set(KV_TEST_PRINTER ${CMAKE_SOURCE_DIR}/tests/support/QStringPrinter.h)
function(kv_add_test_headers)
  if(NOT KV_UNITY)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kv_test_headers.cpp CONTENT "")
  add_library(kv_test_headers OBJECT ${CMAKE_BINARY_DIR}/kv_test_headers.cpp)
  target_link_libraries(kv_test_headers PRIVATE Qt6::Core GTest::gtest)
  _kv_test_program_compile_options(kv_test_headers)
  target_precompile_headers(kv_test_headers PRIVATE
    ${KV_TEST_PRINTER} <gtest/gtest.h> <QDir> <QFile> <QFileInfo> <QRegularExpression> <QString> <QTemporaryDir>
    <functional> <vector>)
endfunction()

function(_kv_use_test_headers name)
  if(TARGET kv_test_headers)
    target_precompile_headers(${name} REUSE_FROM kv_test_headers)
  else()
    target_compile_options(${name} PRIVATE "SHELL:-include ${KV_TEST_PRINTER}")
  endif()
endfunction()

function(_kv_discover_tests name)
  get_property(on_x TARGET ${name} PROPERTY KV_CASES_ON_X)
  # A disabled case is a helper another case starts; it is no case of the run.
  list(APPEND on_x "*.DISABLED_*")
  list(JOIN on_x ":" excluded)
  set(filter "-${excluded}")
  gtest_discover_tests(${name} TEST_FILTER "${filter}" DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${KV_CASE_TIMEOUT} FIXTURES_REQUIRED kv_test_processes)
endfunction()

# kv_add_test_on_x(program CASE [TIMEOUT seconds] [NEEDS tools...] [SCALE percent SCREEN WxH]
#                  [SESSION_BUS]): runs one case of a test program on a virtual X display instead of
# offscreen, for pictures of windows that show web pages (offscreen Qt paints no web content) and
# for other X clients. The case fails offscreen. With SCALE the program draws at that scale (150: one
# and a half times) on a screen of WxH logical pixels, registered as CASE.OnXAt<percent>.
# SESSION_BUS gives the case a session bus of its own, with the program's accessibility on, for
# cases that read the program as assistive technology does.
# Without xvfb-run or a tool it needs, configuring fails: a missing tool must not turn into a
# green run that never ran the case.
function(kv_add_test_on_x program case)
  cmake_parse_arguments(PARSE_ARGV 2 ON_X "SESSION_BUS" "TIMEOUT;SCALE;SCREEN;SUFFIX" "NEEDS")
  if(NOT ON_X_TIMEOUT)
    set(ON_X_TIMEOUT 180)
  endif()
  find_program(XVFB_RUN xvfb-run REQUIRED)
  foreach(tool IN LISTS ON_X_NEEDS)
    find_program(KV_TOOL_${tool} ${tool} REQUIRED)
  endforeach()
  # A private session bus of its own, on which the program's accessibility is always on.
  set(bus "")
  set(accessibility "")
  if(ON_X_SESSION_BUS)
    find_program(DBUS_RUN_SESSION dbus-run-session REQUIRED)
    # The bus starts the desktop's accessibility bus, whose socket lies in the runtime folder,
    # else in the user's home, shared by every case that runs beside it: a folder of its own.
    set(runtime ${CMAKE_CURRENT_BINARY_DIR}/session-bus/${case})
    file(MAKE_DIRECTORY ${runtime})
    file(CHMOD ${runtime} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set(bus env XDG_RUNTIME_DIR=${runtime} ${DBUS_RUN_SESSION} --)
    set(accessibility QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
  endif()
  set_property(TARGET ${program} APPEND PROPERTY KV_CASES_ON_X ${case})
  set(name ${case}.OnX)
  set(screen 1280x1024)
  set(scale)
  if(ON_X_SCALE)
    string(REPLACE "x" ";" size ${ON_X_SCREEN})
    list(GET size 0 width)
    list(GET size 1 height)
    math(EXPR width "${width} * ${ON_X_SCALE} / 100")
    math(EXPR height "${height} * ${ON_X_SCALE} / 100")
    math(EXPR whole "${ON_X_SCALE} / 100")
    math(EXPR hundredths "${ON_X_SCALE} % 100")
    if(hundredths LESS 10)
      set(hundredths 0${hundredths})
    endif()
    set(screen ${width}x${height})
    set(scale QT_SCALE_FACTOR=${whole}.${hundredths})
    # A suffix tells apart two screens at one scale.
    set(name ${case}.OnXAt${ON_X_SCALE}${ON_X_SUFFIX})
  endif()
  # The server repeats no key (-r): xdotool lets go of a key it pressed after a few milliseconds,
  # on a busy machine after the server's repeat delay, and the key then came again: in the File
  # menu a second "c" went on to the next item of that letter.
  add_test(NAME ${name}
    COMMAND ${KV_CASE_CLOCK} ${bus} ${XVFB_RUN} -a -s "-r -screen 0 ${screen}x24"
            env LC_ALL=C.UTF-8 TZ=Europe/Berlin KV_CASE_TIMEOUT=${ON_X_TIMEOUT} QT_QPA_PLATFORM=xcb ${scale}
                ${accessibility} $<TARGET_FILE:${program}> --gtest_filter=${case})
  # A case on X starts a display and a web engine and takes ten times as long as most: without
  # the figures of an earlier run, ctest starts the costlier cases first, so that none of these is
  # left to run alone at the end while the other cores have nothing to do.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ON_X_TIMEOUT} FIXTURES_REQUIRED kv_test_processes COST 10)
endfunction()

# kv_add_fuzzer(name SOURCE LIBS...): a libFuzzer target fuzz_<name>.
function(kv_add_fuzzer name source)
  add_executable(fuzz_${name} ${source})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# kv_add_benchmark(name SOURCE [SMOKE_FILTER regex] LIBS...): a Google Benchmark program bench_<name>,
# and its smoke test bench_<name>.Smoke (label bench-smoke): every benchmark of it once, with
# KV_BENCH_SMOKE set so that fixed rounds become one (bench/support/Smoke.h), and at its smallest
# size, which SMOKE_FILTER picks (a benchmark filter, "-" before it leaves out what it matches). A
# bench that no longer measures, or hangs, fails the test instead of rotting unseen.
function(kv_add_benchmark name source)
  cmake_parse_arguments(PARSE_ARGV 2 BENCH "" "SMOKE_FILTER" "")
  add_executable(bench_${name} ${source})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${BENCH_UNPARSED_ARGUMENTS} benchmark::benchmark)
  set(filter)
  if(BENCH_SMOKE_FILTER)
    set(filter "--benchmark_filter=${BENCH_SMOKE_FILTER}")
  endif()
  add_test(NAME bench_${name}.Smoke
           COMMAND env LC_ALL=C.UTF-8 TZ=Europe/Berlin QT_QPA_PLATFORM=offscreen KV_BENCH_SMOKE=1
                   $<TARGET_FILE:bench_${name}> --benchmark_min_time=0.000001 ${filter})
  # A benchmark that skips with an error still ends with 0 under BENCHMARK_MAIN.
  set_tests_properties(bench_${name}.Smoke PROPERTIES LABELS bench-smoke TIMEOUT 300
                       FAIL_REGULAR_EXPRESSION "ERROR OCCURRED" FIXTURES_REQUIRED kv_test_processes)
endfunction()

# kv_add_subfolders(): adds every subfolder of the current folder that has a CMakeLists.txt.
function(kv_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
