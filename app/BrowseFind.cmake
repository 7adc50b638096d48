# Folder browser and find dialog sources.
target_sources(zarvgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileListBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileListBox.h
  ${CMAKE_CURRENT_LIST_DIR}/FindDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FindDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/ShellTreeView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShellTreeView.h
)
