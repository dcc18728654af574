# Each plug-in loaded, used and unloaded many times in one process.
refimport_test(lifecycle_tests SOURCES lifecycle_test.cpp isi_options_test.cpp cas_dialogs_test.cpp LIBS hostcore)
add_dependencies(lifecycle_tests isifilter)
if(TARGET casfilter)
  add_dependencies(lifecycle_tests casfilter)
endif()
