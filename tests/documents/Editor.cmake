# Tests of the text view Memo1 and the log viewer TEditor.
zarv_add_qtest(tst_log_text_view ${CMAKE_CURRENT_LIST_DIR}/tst_log_text_view.cpp)
zarv_add_qtest(tst_editor ${CMAKE_CURRENT_LIST_DIR}/tst_editor.cpp)
