# The program's files in the layout they are installed in: the programs in
# <prefix>/bin, everything else in <prefix>/share. The build folder mirrors
# that layout (bin/ and share/ side by side), so a program run from the build
# folder finds its files exactly as an installed one does; nothing compiled
# in points into the source or build folder.
find_package(Qt6 REQUIRED COMPONENTS Svg)

set(LINGWIN_PACKAGE_MAINTAINER "Lingwin maintainers <maintainers@lingwin.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

set(_share ${CMAKE_BINARY_DIR}/share)
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_icon_sizes 16 22 24 32 48 64 128 256)
set(_staged)

function(_lingwin_stage_copy from to)
  add_custom_command(OUTPUT ${to}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to}
    DEPENDS ${from} VERBATIM)
  set(_staged ${_staged} ${to} PARENT_SCOPE)
endfunction()

# gzip -n: no name or time stamp inside, so the same input packs the same.
function(_lingwin_stage_gzip from to)
  add_custom_command(OUTPUT ${to}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${from} ${to}
    DEPENDS ${from} VERBATIM)
  set(_staged ${_staged} ${to} PARENT_SCOPE)
endfunction()

# The welcome page (Home) and the example it links to.
foreach(page welcome.html second.html)
  _lingwin_stage_copy(${PROJECT_SOURCE_DIR}/examples/${page} ${_share}/lingwin/${page})
endforeach()

# Menu entry and icon: the SVG, and PNGs rendered from it for every size.
_lingwin_stage_copy(${_pkg}/lingwin.desktop ${_share}/applications/lingwin.desktop)
_lingwin_stage_copy(${_pkg}/lingwin.svg ${_share}/icons/hicolor/scalable/apps/lingwin.svg)
add_executable(lingwin-render-icon ${_pkg}/RenderIcon.cpp)
target_link_libraries(lingwin-render-icon PRIVATE Qt6::Svg Qt6::Gui)
set_target_properties(lingwin-render-icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/build-tools)
set(_pngs)
foreach(size IN LISTS _icon_sizes)
  list(APPEND _pngs ${_share}/icons/hicolor/${size}x${size}/apps/lingwin.png)
endforeach()
add_custom_command(OUTPUT ${_pngs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:lingwin-render-icon> ${_pkg}/lingwin.svg ${_share}/icons/hicolor lingwin ${_icon_sizes}
  DEPENDS ${_pkg}/lingwin.svg lingwin-render-icon VERBATIM)
list(APPEND _staged ${_pngs})

# Manual pages, with the version filled in.
foreach(page lingwin lingwin-translate lingwin-dict lingwin-reg)
  configure_file(${_pkg}/man/${page}.1.in ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 @ONLY)
  _lingwin_stage_gzip(${CMAKE_BINARY_DIR}/packaging/man/${page}.1 ${_share}/man/man1/${page}.1.gz)
endforeach()

# Documentation.
configure_file(${_pkg}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
_lingwin_stage_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${_share}/doc/lingwin/changelog.gz)
_lingwin_stage_copy(${_pkg}/copyright ${_share}/doc/lingwin/copyright)
_lingwin_stage_copy(${PROJECT_SOURCE_DIR}/README.md ${_share}/doc/lingwin/README.md)
# The help pages are compiled into the program; this copy reads in any browser.
_lingwin_stage_copy(${PROJECT_SOURCE_DIR}/resources/help/index.html ${_share}/doc/lingwin/help/index.html)

add_custom_target(lingwin_share ALL DEPENDS ${_staged})
# Home needs the welcome page wherever the window code runs from.
add_dependencies(lingwin_ui lingwin_share)

install(TARGETS lingwin lingwin-translate lingwin-dict lingwin-reg RUNTIME DESTINATION bin)
foreach(dir lingwin applications icons man doc)
  install(DIRECTORY ${_share}/${dir} DESTINATION share)
endforeach()
