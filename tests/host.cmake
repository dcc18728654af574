# refimport as a user runs it: golden pairs of inputs and raw dumps, the
# command line, the output formats read back by readers that are not ours,
# and the progress bar in a real terminal.
add_library(host_stop_plugin MODULE host_stop_plugin.cpp)
target_include_directories(host_stop_plugin PRIVATE ${PROJECT_SOURCE_DIR}/contract)
target_link_libraries(host_stop_plugin PRIVATE refplatform)
set_target_properties(host_stop_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_library(host_count_plugin MODULE host_count_plugin.cpp)
target_include_directories(host_count_plugin PRIVATE ${PROJECT_SOURCE_DIR}/contract)
target_link_libraries(host_count_plugin PRIVATE refplatform)
set_target_properties(host_count_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

refimport_test(host_tests SOURCES host_golden_test.cpp host_cli_test.cpp host_output_test.cpp host_input_test.cpp
  host_detect_test.cpp host_json_test.cpp text_test.cpp text_writer_test.cpp bibtex_writer_test.cpp
  ris_writer_test.cpp
  host_roundtrip_test.cpp host_progress_test.cpp host_plugin_test.cpp csljson_writer_test.cpp LIBS hostcore)
target_compile_definitions(host_tests PRIVATE
  STOP_PLUGIN="$<TARGET_FILE:host_stop_plugin>"
  COUNT_PLUGIN="$<TARGET_FILE:host_count_plugin>"
  EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples"
  JS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/js"
  CMAKE_COMMAND="${CMAKE_COMMAND}"
  BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(host_tests refimport host_stop_plugin host_count_plugin)
