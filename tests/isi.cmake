# The line reader of the contract (tested in the ISI filter's copy) and the
# BIDS (ISI) filter.
refimport_test(isi_tests
  SOURCES textread_test.cpp isi_reader_test.cpp isi_postprocess_test.cpp isi_frame_test.cpp
  LIBS isicore)
