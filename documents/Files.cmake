# The tab strip and the open / save / close commands.
target_sources(zarvgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileTabs.cpp ${CMAKE_CURRENT_LIST_DIR}/FileTabs.h
  ${CMAKE_CURRENT_LIST_DIR}/DocumentFiles.cpp ${CMAKE_CURRENT_LIST_DIR}/DocumentFiles.h
)
