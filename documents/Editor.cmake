# The log viewer TEditor and its text view Memo1.
target_sources(zarvgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LogTextView.cpp ${CMAKE_CURRENT_LIST_DIR}/LogTextView.h
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewImpl.h
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewSelection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewCopy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewPaint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogTextViewScroll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/_Editor.cpp ${CMAKE_CURRENT_LIST_DIR}/_Editor.h
  ${CMAKE_CURRENT_LIST_DIR}/TextCommandTarget.h
  ${CMAKE_CURRENT_LIST_DIR}/ChildForm.cpp ${CMAKE_CURRENT_LIST_DIR}/ChildForm.h
  ${CMAKE_CURRENT_LIST_DIR}/Guard.cpp ${CMAKE_CURRENT_LIST_DIR}/Guard.h
  ${CMAKE_CURRENT_LIST_DIR}/WaitCursor.h
)
