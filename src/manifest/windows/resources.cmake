# Windows resources (icon group, version block, side-by-side manifest) for the programs we ship.
# windres runs as a custom command and its object is linked in, so no target needs the RC language.
set(SPARVEL_ICON_ICO ${PROJECT_SOURCE_DIR}/icons/icon.ico)
set(SPARVEL_SXS_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/sparvel.exe.manifest)
set(SPARVEL_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
configure_file(${CMAKE_CURRENT_LIST_DIR}/sparvel.rc.in ${CMAKE_CURRENT_BINARY_DIR}/sparvel.rc @ONLY)

set(SPARVEL_RESOURCE_OBJECT ${CMAKE_CURRENT_BINARY_DIR}/sparvel-resources.o)
add_custom_command(
  OUTPUT ${SPARVEL_RESOURCE_OBJECT}
  COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${CMAKE_CURRENT_BINARY_DIR}/sparvel.rc
          -o ${SPARVEL_RESOURCE_OBJECT}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/sparvel.rc ${SPARVEL_ICON_ICO} ${SPARVEL_SXS_MANIFEST}
  COMMENT "Compiling the Windows resources"
  VERBATIM)
add_custom_target(sparvel_windows_resources DEPENDS ${SPARVEL_RESOURCE_OBJECT})

# sparvel_add_windows_resources(<executable>): gives a Windows program our resources.
function(sparvel_add_windows_resources target)
  target_sources(${target} PRIVATE ${SPARVEL_RESOURCE_OBJECT})
  set_source_files_properties(${SPARVEL_RESOURCE_OBJECT} TARGET_DIRECTORY ${target}
                              PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_dependencies(${target} sparvel_windows_resources)
endfunction()
