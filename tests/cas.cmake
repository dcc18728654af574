# The Chemical Abstracts filter: its core (with its own copy of the contract)
# and the plug-in as the host loads it.
refimport_test(cas_tests
  SOURCES cas_texthelp_test.cpp cas_fieldparse_test.cpp cas_sourcesplit_test.cpp cas_textfile_test.cpp cas_options_test.cpp cas_frame_test.cpp cas_loadref_test.cpp
  LIBS cascore contract)

refimport_test(cas_plugin_tests SOURCES cas_plugin_test.cpp LIBS refplatform)
target_include_directories(cas_plugin_tests PRIVATE ${CMAKE_SOURCE_DIR}/contract)
add_dependencies(cas_plugin_tests casfilter)
