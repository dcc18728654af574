# The platform layer: loader, heap, message boxes, profile and character services.
add_library(loader_test_plugin MODULE support/loader_test_plugin.cpp)
set_target_properties(loader_test_plugin PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(loader_test_plugin PRIVATE refplatform)

refimport_test(platform_tests SOURCES platform_test.cpp platform_terminal_test.cpp LIBS refplatform)
target_compile_definitions(platform_tests PRIVATE
  LOADER_TEST_PLUGIN="$<TARGET_FILE:loader_test_plugin>")
set_target_properties(platform_tests PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(platform_tests loader_test_plugin)

refimport_test(platform_replace_test SOURCES platform_replace_test.cpp LIBS refplatform)
