# The include and link direction of the layers, checked on the program and, so that the check
# itself is known to bite, on a small tree that breaks each kind of rule once.
add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/check_layers.cmake)
add_test(NAME layers_catch_forbidden_includes COMMAND ${CMAKE_COMMAND}
  -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/data/layers -DEXPECT=7
  -P ${CMAKE_CURRENT_SOURCE_DIR}/support/check_layers.cmake)
