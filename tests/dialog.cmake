# The dialog manager, its front ends and the profile writer.
add_library(dialog_resources SHARED dialog_resources_plugin.cpp)
target_link_libraries(dialog_resources PRIVATE refplatform)
set_target_properties(dialog_resources PROPERTIES CXX_VISIBILITY_PRESET hidden)

# Shows a dialog in the terminal it runs in; the terminal test drives it.
add_executable(dialog_demo dialog_demo.cpp)
target_link_libraries(dialog_demo PRIVATE refplatform)

refimport_test(dialog_test
  SOURCES dialog_keys_test.cpp dialog_render_test.cpp dialog_messagebox_test.cpp
          dialog_terminal_test.cpp
  LIBS refplatform)
add_dependencies(dialog_test dialog_resources dialog_demo)

refimport_test(platform_profile_write_test
  SOURCES platform_profile_write_test.cpp
  LIBS refplatform)
