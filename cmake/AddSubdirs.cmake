# Adds every direct subfolder of the calling folder that holds a CMakeLists.txt, so new programs, tools,
# tests and benchmarks only add a folder.
function(brisvane_add_subdirs)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child ${_children})
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endfunction()
