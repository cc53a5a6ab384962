# Tests of the toolkit layer, the component and the window, in-process on Qt's
# offscreen platform, plus the end-to-end run of the real program on Xvfb.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(qt_test_main STATIC qt_test_main.cpp)
target_link_libraries(qt_test_main PUBLIC toolkit Qt6::Widgets GTest::gtest)

# A test may name its own platform in ${name}_platform (offscreen by default).
function(tarnscope_gui_test name)
  add_executable(${name} ${name}.cpp)
  set_property(GLOBAL APPEND PROPERTY TARNSCOPE_TEST_PROGRAMS ${name})
  target_link_libraries(${name} PRIVATE qt_test_main ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE TARNSCOPE_DATA_DIR="${PROJECT_SOURCE_DIR}/data")
  set(platform offscreen)
  if(DEFINED ${name}_platform)
    set(platform ${${name}_platform})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}")
endfunction()

# e2e_NAME.sh runs the real program on Xvfb, one at a time.
function(tarnscope_e2e_test name)
  add_test(NAME ${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${name}.sh $<TARGET_FILE:tarnscope> ${PROJECT_SOURCE_DIR}/data)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
endfunction()

tarnscope_gui_test(test_toolkit toolkit)
tarnscope_gui_test(test_safe_file toolkit)
# The test sees, and can fail, the writer's fsync and rename.
target_link_options(test_safe_file PRIVATE -Wl,--wrap=fsync -Wl,--wrap=rename)
tarnscope_gui_test(test_ximage3 ximage3)
tarnscope_gui_test(test_mainform tarnscope_app)

tarnscope_e2e_test(e2e_window_and_exit)
tarnscope_gui_test(test_sweep tarnscope_app)

tarnscope_e2e_test(e2e_sweep)
tarnscope_gui_test(test_hostile_files tarnscope_app)
# It also runs the program on the same files named on its command line.
target_compile_definitions(test_hostile_files PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_hostile_files tarnscope)

# The JPEG saving, held against bare libjpeg.
find_package(JPEG REQUIRED)
tarnscope_gui_test(test_jpeg toolkit JPEG::JPEG)
tarnscope_gui_test(test_snapshot tarnscope_app JPEG::JPEG)

tarnscope_e2e_test(e2e_snapshot)

# The map reader and the shipped map.
tarnscope_gui_test(test_coastline tarnscope_app)

tarnscope_e2e_test(e2e_coastline)

# The operator's controls of a scenario in the window, with Qt's test events.
find_package(Qt6 REQUIRED COMPONENTS Test)
# Two screens: one that holds the window at every zoom, and one of 1920 x
# 1080 that does not hold zoom 3.
set(test_operator_window_platform
  "offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/offscreen_screens.json")
tarnscope_gui_test(test_operator_window tarnscope_app Qt6::Test)

tarnscope_e2e_test(e2e_readout)
# Own ship steered round an island with real key presses.
tarnscope_e2e_test(e2e_helm)
# --gpsd alone: the live display through a private gpsd that gpsfake runs.
tarnscope_e2e_test(e2e_gpsd)
