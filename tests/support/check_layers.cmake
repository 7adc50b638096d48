# Fails when a source file includes, or a folder's CMakeLists.txt links, what its layer may not
# use. The compiler finds only the headers of the libraries a target links, so a link line that
# ran against the layers would let a forbidden include through: both are checked here.
#   cmake -DROOT=<tree> [-DEXPECT=<n>] -P check_layers.cmake
# EXPECT is the number of forbidden includes and links the tree holds (0 for the program itself).
if(NOT DEFINED EXPECT)
  set(EXPECT 0)
endif()

# folder ; the folders it may include from ; whether it may include Qt
set(layers
  "text|text|no"
  "analysis|text analysis|no"
  "cli|text analysis cli|no"
  "ui/common|text analysis ui/common|yes"
  "ui/viewer|text analysis ui/common ui/viewer|yes"
  "ui/reports|text analysis ui/common ui/reports|yes"
  "ui/frame|text analysis ui/common ui/viewer ui/reports ui/frame|yes"
  "app|text analysis ui/common ui/viewer ui/reports ui/frame app|yes")

set(found 0)
foreach(layer IN LISTS layers)
  string(REPLACE "|" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  list(GET parts 2 qt)
  string(REPLACE " " ";" allowed "${allowed}")
  if(EXISTS "${ROOT}/${folder}/CMakeLists.txt")
    file(READ "${ROOT}/${folder}/CMakeLists.txt" lists)
    string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${lists}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^target_link_libraries\\([ \t\n]*[^ \t\n]+" "" used "${link}")
      string(REGEX MATCHALL "zarv_[a-z_]+|Qt6::[A-Za-z]+" used "${used}")
      foreach(library IN LISTS used)
        set(bad "")
        if(library MATCHES "^Qt6::")
          if(qt STREQUAL "no")
            set(bad "${folder}/ is plain C++, without Qt")
          endif()
        elseif(NOT library STREQUAL "zarv_warnings")
          # zarv_ui_common is the library of ui/common.
          string(REGEX REPLACE "^zarv_" "" dir "${library}")
          string(REPLACE "_" "/" dir "${dir}")
          list(FIND allowed "${dir}" at)
          if(at EQUAL -1)
            set(bad "${dir}/ is above or beside ${folder}/")
          endif()
        endif()
        if(bad)
          message("${folder}/CMakeLists.txt: links ${library}: ${bad}")
          math(EXPR found "${found} + 1")
        endif()
      endforeach()
    endforeach()
  endif()

  file(GLOB sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      set(bad "")
      if(line MATCHES "\"([^\"]+)\"")
        set(target "${CMAKE_MATCH_1}")
        if(target MATCHES "/")
          string(REGEX REPLACE "/[^/]+$" "" dir "${target}")
          list(FIND allowed "${dir}" at)
          if(at EQUAL -1)
            set(bad "${dir}/ is above or beside ${folder}/")
          endif()
        endif()
      elseif(qt STREQUAL "no" AND line MATCHES "<(Q[A-Za-z]*|qt[A-Za-z]*)[/>]")
        set(bad "${folder}/ is plain C++, without Qt")
      endif()
      if(bad)
        file(RELATIVE_PATH name "${ROOT}" "${source}")
        message("${name}: ${line}: ${bad}")
        math(EXPR found "${found} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(NOT found EQUAL EXPECT)
  message(FATAL_ERROR "${found} forbidden includes and links, expected ${EXPECT}")
endif()
