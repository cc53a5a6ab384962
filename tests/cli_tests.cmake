# The command line: the built program against the window driven in-process,
# and the installed tree.
find_package(GIF REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Gui)

tarnscope_gui_test(test_options tarnscope_cli)
# gpsd in the window, in-process: its state on the status line, and the
# live display through a private gpsd that gpsfake runs.
tarnscope_gui_test(test_live_feed tarnscope_cli nav)

tarnscope_gui_test(test_cli tarnscope_app GIF::GIF Qt6::Gui)
target_compile_definitions(test_cli PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_cli tarnscope)

add_test(NAME install_tree
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_tree.sh ${CMAKE_BINARY_DIR})
set_tests_properties(install_tree PROPERTIES TIMEOUT 120)

# A scenario in the window and on the command line.
tarnscope_gui_test(test_scenario_window tarnscope_app)
target_compile_definitions(test_scenario_window PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_scenario_window tarnscope)

# The README's pictures are what the commands beside them make, byte for byte.
add_test(NAME docs_pictures
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/docs_pictures.py $<TARGET_FILE:tarnscope> ${PROJECT_SOURCE_DIR})
set_tests_properties(docs_pictures PROPERTIES TIMEOUT 900)

# --nmea: the scenario's sentences from the real program, held against the
# scene and decoded by gpsd's gpsdecode; over UDP to a loopback socket.
find_package(nlohmann_json REQUIRED)
tarnscope_gui_test(test_nmea_feed display nlohmann_json::nlohmann_json)
target_compile_definitions(test_nmea_feed PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_nmea_feed tarnscope)

# --replay and --gpsd: a scenario rendered with a log shows its AIS targets
# where the log puts them; the options that do not fit together are refused.
tarnscope_gui_test(test_replay nav display)
target_compile_definitions(test_replay PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_replay tarnscope)

# The tracker in the window (its keys, symbols, status line and alarms) and
# the real program's $RATTM/$RAOSD under --render --nmea.
find_package(Qt6 REQUIRED COMPONENTS Test)
tarnscope_gui_test(test_tracking_window tarnscope_app Qt6::Test)
target_compile_definitions(test_tracking_window PRIVATE TARNSCOPE_EXE="$<TARGET_FILE:tarnscope>")
add_dependencies(test_tracking_window tarnscope)
