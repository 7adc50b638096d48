# Tests of the byte search used by Find.
zarv_add_qtest(tst_log_search ${CMAKE_CURRENT_LIST_DIR}/tst_log_search.cpp)
