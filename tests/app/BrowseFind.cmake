# Tests of the folder browser and the find dialog.
zarv_add_qtest(tst_folder_browser ${CMAKE_CURRENT_LIST_DIR}/tst_folder_browser.cpp)
zarv_add_qtest(tst_find ${CMAKE_CURRENT_LIST_DIR}/tst_find.cpp)
