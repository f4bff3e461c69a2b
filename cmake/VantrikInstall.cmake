# Helpers for what an installation puts in place beside the programs.
#
# vantrik_gzip(TARGET_NAME SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian keeps
#   documentation (gzip -9n: best compression, no name or time stamp, so two builds of one
#   source give the same bytes), made in the default build.
# vantrik_install_manpage(PAGE COMPONENT NAME): installs the man page PAGE (e.g. reg.1, beside
#   the calling CMakeLists.txt) compressed into share/man/man<section>.
function(vantrik_gzip target source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

function(vantrik_install_manpage page)
  cmake_parse_arguments(ARG "" "COMPONENT" "" ${ARGN})
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section ${name})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  vantrik_gzip(man_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${page} ${output})
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${ARG_COMPONENT})
endfunction()
