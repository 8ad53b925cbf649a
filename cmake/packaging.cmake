# Installation of the manual pages and the packages: a .deb for Linux, and a .zip for the
# 32-bit Windows build in which the manual pages come rendered as text files.
#
# Also run as a script, to render one page:
#   cmake -DGROFF=... -DPAGE=x.1 -DOUT=x.txt [-DCRLF=ON] -P packaging.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${PAGE}
                  OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT problems STREQUAL "")
    message(FATAL_ERROR "groff could not render ${PAGE}: ${problems}")
  endif()
  if(CRLF)
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${OUT} "${text}")
  return()
endif()

set(VEK_MAN_PAGES vek kenx romweld segsplit)
set(VEK_MAN_SOURCES "")
foreach(page IN LISTS VEK_MAN_PAGES)
  list(APPEND VEK_MAN_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.1)
endforeach()

install(FILES ${VEK_MAN_SOURCES} DESTINATION share/man/man1)
if(WIN32)
  install(FILES README.md DESTINATION doc)
else()
  install(FILES README.md DESTINATION share/doc/vektools)
endif()

# The pages as plain text, for readers without man: built whenever groff is there, and put in
# the Windows package.
find_program(GROFF_PROGRAM groff)
if(GROFF_PROGRAM)
  set(VEK_MAN_TEXTS "")
  foreach(page IN LISTS VEK_MAN_PAGES)
    set(text ${CMAKE_BINARY_DIR}/docs/${page}.txt)
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF_PROGRAM}
              -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.1 -DOUT=${text}
              -DCRLF=${WIN32} -P ${CMAKE_CURRENT_LIST_FILE}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.1 ${CMAKE_CURRENT_LIST_FILE}
      COMMENT "Rendering the ${page} manual page as text")
    list(APPEND VEK_MAN_TEXTS ${text})
  endforeach()
  add_custom_target(man_text ALL DEPENDS ${VEK_MAN_TEXTS})
  if(WIN32)
    install(FILES ${VEK_MAN_TEXTS} DESTINATION doc)
  endif()
elseif(WIN32)
  message(WARNING "groff not found: the Windows package carries the manual pages as roff only")
endif()

# Packages.
set(VEK_PACKAGE_MAINTAINER "vektools maintainers <maintainers@vektools.example>"
    CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME vektools)
set(CPACK_PACKAGE_VENDOR "vektools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Host tools of a cross toolchain for 8086, 80386 and 6809 targets")
# Wrapped for the Debian control file, which keeps line breaks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Four console programs: vek, the compiler driver, which runs the pass\n"
  "programs (preprocessor, compiler, optimizer, assembler, linker) of a\n"
  "target model; kenx, which dumps, sizes and lists the symbols of object\n"
  "modules, archives and executables; romweld, which lays a boot executable\n"
  "and further programs out in one memory image; and segsplit, which splits\n"
  "an executable into raw segment files.  The pass programs themselves are\n"
  "not included.")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEK_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
  if(DPKG_SHLIBDEPS_PROGRAM)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
