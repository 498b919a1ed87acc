# Run by CPack once the package's files are staged (CPACK_PRE_BUILD_SCRIPTS):
# the programs lose their symbols and the .comment and .note sections, which
# an installed program has no use for, as Debian's own packages do.
file(GLOB staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
if(NOT staged)
  message(FATAL_ERROR "no programs staged under ${CPACK_TEMPORARY_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS staged)
  if(IS_SYMLINK "${program}")
    continue()
  endif()
  execute_process(COMMAND "${CPACK_LUMENFACE_STRIP}" --strip-unneeded --remove-section=.comment
                          --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_LUMENFACE_STRIP} failed on ${program}")
  endif()
endforeach()
