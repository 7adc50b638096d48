# The byte search used by Find.
target_sources(zarvcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LogSearch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogSearch.h
)
