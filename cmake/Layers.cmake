# Layer targets and the rule that keeps window code out of the logic libraries.
#
# lingwin_core_library(NAME SOURCES... [DEPENDS targets...])
#   A library of logic that needs no window: it may link Qt Core, Sql and
#   Network, never Gui, Widgets or WebEngine. lingwin_check_layers() fails the
#   configure step when one does.
set_property(GLOBAL PROPERTY LINGWIN_CORE_LIBS "")

function(lingwin_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY LINGWIN_CORE_LIBS ${name})
endfunction()

# Walks the link interface of every core library and rejects window modules.
function(_lingwin_collect_links target out)
  set(seen ${${out}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(NOT libs)
    return()
  endif()
  foreach(lib IN LISTS libs)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(TARGET ${lib} AND NOT lib MATCHES "^Qt6::")
      _lingwin_collect_links(${lib} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(lingwin_check_layers)
  get_property(libs GLOBAL PROPERTY LINGWIN_CORE_LIBS)
  foreach(lib IN LISTS libs)
    set(all "")
    _lingwin_collect_links(${lib} all)
    foreach(dep IN LISTS all)
      if(dep MATCHES "^Qt6::(Gui|Widgets|WebEngine.*|PrintSupport)$")
        message(FATAL_ERROR "${lib} is a logic library and must not link ${dep}")
      endif()
    endforeach()
  endforeach()
endfunction()
