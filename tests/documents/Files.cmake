# Tests of the tab strip and open / save / close.
zarv_add_qtest(tst_file_tabs ${CMAKE_CURRENT_LIST_DIR}/tst_file_tabs.cpp ${CMAKE_CURRENT_LIST_DIR}/FileFixtures.h)
zarv_add_qtest(tst_open_save_close ${CMAKE_CURRENT_LIST_DIR}/tst_open_save_close.cpp ${CMAKE_CURRENT_LIST_DIR}/FileFixtures.h)
zarv_add_qtest(tst_follow ${CMAKE_CURRENT_LIST_DIR}/tst_follow.cpp ${CMAKE_CURRENT_LIST_DIR}/FileFixtures.h)
