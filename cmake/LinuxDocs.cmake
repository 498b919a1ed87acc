# The documents a Debian system expects beside the Linux host: the copyright
# file in the machine-readable form (made from LICENSE, so the licence has one
# text), the Debian changelog and the manual page, the last two compressed
# with gzip -9n (no name or time inside, so two builds give the same bytes),
# and the AppStream page.
include(GNUInstallDirs)
set(LUMENFACE_CONTACT "Lumenface <lumenface@varnholt.com>")
set(linux_resources ${PROJECT_SOURCE_DIR}/resources/linux)
set(docs_out ${CMAKE_BINARY_DIR}/linux-docs)
file(MAKE_DIRECTORY ${docs_out})

# The licence's copyright holders and its text, as the copyright file's
# Copyright field and License paragraph (lines indented by one space, empty
# lines as " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(LUMENFACE_COPYRIGHT "")
set(LUMENFACE_LICENSE_TEXT "")
set(in_text OFF)
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(LUMENFACE_COPYRIGHT "${CMAKE_MATCH_1}")
    set(in_text ON)
  elseif(in_text AND line STREQUAL "")
    string(APPEND LUMENFACE_LICENSE_TEXT " .\n")
  elseif(in_text)
    string(APPEND LUMENFACE_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" LUMENFACE_LICENSE_TEXT "${LUMENFACE_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" LUMENFACE_LICENSE_TEXT "${LUMENFACE_LICENSE_TEXT}")
if(LUMENFACE_COPYRIGHT STREQUAL "" OR LUMENFACE_LICENSE_TEXT STREQUAL "")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) ...' line followed by the licence's text")
endif()
configure_file(${linux_resources}/copyright.in ${docs_out}/copyright @ONLY)

# The Debian revision comes from the changelog's latest entry, which must be
# of the project's version.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${linux_resources}/changelog.Debian)
file(STRINGS ${linux_resources}/changelog.Debian changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^lumenface \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "resources/linux/changelog.Debian does not begin with 'lumenface (VERSION-REVISION) '")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "resources/linux/changelog.Debian's latest entry is of ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}: add an entry for it")
endif()
set(LUMENFACE_DEBIAN_REVISION ${CMAKE_MATCH_2})

# The date of that entry (its trailer line, " -- NAME <MAIL>  Fri, 01 Jan 2027
# ..."), as the AppStream page's release date.
file(STRINGS ${linux_resources}/changelog.Debian changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 trailer)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "resources/linux/changelog.Debian: no date in '${trailer}'")
endif()
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${month}" digits)
if(digits EQUAL 1)
  set(month "0${month}")
endif()
set(LUMENFACE_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1}")

configure_file(${linux_resources}/lumenface.6.in ${docs_out}/lumenface.6 @ONLY)

# The AppStream page that software centres show, with the pictures of docs/
# as published beside the publisher's site.
set(LUMENFACE_APPSTREAM_ID com.varnholt.lumenface)
set(LUMENFACE_SCREENSHOTS_URL "${LUMENFACE_PUBLISHER_URL}/lumenface/docs"
    CACHE STRING "Where the pictures of docs/ are published, for the AppStream page's screenshots")
configure_file(${linux_resources}/lumenface.metainfo.xml.in
               ${docs_out}/${LUMENFACE_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${docs_out}/${LUMENFACE_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Writes OUTPUT, INPUT compressed as Debian wants it.
function(lumenface_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()
lumenface_gzip(${linux_resources}/changelog.Debian ${docs_out}/changelog.Debian.gz)
lumenface_gzip(${docs_out}/lumenface.6 ${docs_out}/lumenface.6.gz)
add_custom_target(lumenface_docs ALL DEPENDS ${docs_out}/changelog.Debian.gz ${docs_out}/lumenface.6.gz)
add_dependencies(lumenface lumenface_docs)

install(FILES ${docs_out}/copyright ${docs_out}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumenface)
install(FILES ${docs_out}/lumenface.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${linux_resources}/lumenface.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lumenface)
