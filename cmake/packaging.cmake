# Installation of the manual pages, the licence and the documents, and the packages: a .deb for
# Linux, and a .zip for the 32-bit Windows build in which the manual pages come rendered as
# text files and every text file has CR LF line ends.
#
# Also run as a script by the build, for one file:
#   cmake -DMODE=render -DGROFF=... -DIN=x.1 -DOUT=x.txt [-DCRLF=ON] -P packaging.cmake
#   cmake -DMODE=crlf -DIN=x -DOUT=y -P packaging.cmake
#   cmake -DMODE=gzip -DGZIP=... -DIN=x -DOUT=x.gz -P packaging.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  if(MODE STREQUAL "render")
    execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u ${IN}
                    OUTPUT_VARIABLE text ERROR_VARIABLE problems RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT problems STREQUAL "")
      message(FATAL_ERROR "groff could not render ${IN}: ${problems}")
    endif()
  elseif(MODE STREQUAL "crlf")
    file(READ ${IN} text)
    set(CRLF ON)
  elseif(MODE STREQUAL "gzip")
    # Best compression and no name or time stamp in the header, so that the package is the
    # same from build to build.
    execute_process(COMMAND ${GZIP} -9nc ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${IN}")
    endif()
    return()
  endif()
  if(CRLF)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
  endif()
  file(WRITE ${OUT} "${text}")
  return()
endif()

set(VEK_PACKAGE_MAINTAINER "vektools packaging team <packaging@vektools.org>"
    CACHE STRING "Maintainer named in the packages")

# One version everywhere: the manual pages' headers and the change log must name the project's.
set(VEK_MAN_PAGES vek kenx romweld segsplit vek-capture)
foreach(page IN LISTS VEK_MAN_PAGES)
  file(STRINGS ${PROJECT_SOURCE_DIR}/docs/${page}.1 title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"vektools ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "docs/${page}.1: the .TH line does not name vektools ${PROJECT_VERSION}")
  endif()
endforeach()
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^vektools \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in: the latest entry is not ${PROJECT_VERSION}")
endif()

set(VEK_DOC_DIR ${PROJECT_BINARY_DIR}/docs)
set(VEK_DOC_FILES "")  # built by the target docs

# Adds the build of OUT from IN by one of the script modes above.
function(vek_doc_file mode in out)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DIN=${in} -DOUT=${out} ${ARGN}
            -P ${PROJECT_SOURCE_DIR}/cmake/packaging.cmake
    DEPENDS ${in} ${PROJECT_SOURCE_DIR}/cmake/packaging.cmake
    COMMENT "Writing ${out}")
  set(VEK_DOC_FILES ${VEK_DOC_FILES} ${out} PARENT_SCOPE)
endfunction()

find_program(GROFF_PROGRAM groff)
if(WIN32)
  # Windows: the pages as plain text (or, without groff, as roff source), the README and the
  # licence, all with CR LF, in doc\ beside bin\.
  foreach(page IN LISTS VEK_MAN_PAGES)
    set(source ${PROJECT_SOURCE_DIR}/docs/${page}.1)
    if(GROFF_PROGRAM)
      vek_doc_file(render ${source} ${VEK_DOC_DIR}/${page}.txt -DGROFF=${GROFF_PROGRAM} -DCRLF=ON)
    else()
      vek_doc_file(crlf ${source} ${VEK_DOC_DIR}/${page}.1)
    endif()
  endforeach()
  if(NOT GROFF_PROGRAM)
    message(WARNING "groff not found: the Windows package carries the manual pages as roff only")
  endif()
  vek_doc_file(crlf ${PROJECT_SOURCE_DIR}/README.md ${VEK_DOC_DIR}/README.md)
  vek_doc_file(crlf ${PROJECT_SOURCE_DIR}/LICENSE ${VEK_DOC_DIR}/LICENSE.txt)
  install(FILES ${VEK_DOC_FILES} DESTINATION doc)
else()
  # Linux: the pages compressed in share/man/man1; in share/doc/vektools the README, the licence
  # as a machine-readable copyright file and the package's change log.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(VEK_MAN_GZ "")
  foreach(page IN LISTS VEK_MAN_PAGES)
    vek_doc_file(gzip ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${VEK_DOC_DIR}/${page}.1.gz
                 -DGZIP=${GZIP_PROGRAM})
    list(APPEND VEK_MAN_GZ ${VEK_DOC_DIR}/${page}.1.gz)
  endforeach()
  # The licence text from "Permission ..." on, as the paragraph of the copyright file: every
  # line indented by one blank, empty lines as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(FIND "${licence}" "Permission" start)
  string(SUBSTRING "${licence}" ${start} -1 licence)
  string(STRIP "${licence}" licence)
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " VEK_LICENSE_TEXT " ${licence}")
  configure_file(cmake/debian/copyright.in ${VEK_DOC_DIR}/copyright @ONLY)
  configure_file(cmake/debian/changelog.in ${VEK_DOC_DIR}/changelog @ONLY)
  vek_doc_file(gzip ${VEK_DOC_DIR}/changelog ${VEK_DOC_DIR}/changelog.gz
               -DGZIP=${GZIP_PROGRAM})
  install(FILES ${VEK_MAN_GZ} DESTINATION share/man/man1)
  install(FILES README.md ${VEK_DOC_DIR}/copyright ${VEK_DOC_DIR}/changelog.gz
          DESTINATION share/doc/vektools)
  install(FILES cmake/debian/lintian-overrides DESTINATION share/lintian/overrides
          RENAME vektools)
  # The pages as plain text, for readers without man, whenever groff is there.
  if(GROFF_PROGRAM)
    foreach(page IN LISTS VEK_MAN_PAGES)
      vek_doc_file(render ${PROJECT_SOURCE_DIR}/docs/${page}.1 ${VEK_DOC_DIR}/${page}.txt
                   -DGROFF=${GROFF_PROGRAM})
    endforeach()
  endif()
endif()
add_custom_target(docs ALL DEPENDS ${VEK_DOC_FILES})

# Packages.
set(CPACK_PACKAGE_NAME vektools)
set(CPACK_PACKAGE_VENDOR "vektools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VEK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "host tools of a cross toolchain for 8086, 80386 and 6809 targets")
# Wrapped for the Debian control file, which keeps line breaks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Four console programs: vek, the compiler driver, which runs the pass\n"
  "programs (preprocessor, compiler, optimizer, assembler, linker) of a\n"
  "target model; kenx, which dumps, sizes and lists the symbols of object\n"
  "modules, archives and executables; romweld, which lays a boot executable\n"
  "and further programs out in one memory image; and segsplit, which splits\n"
  "an executable into raw segment files.  The pass programs themselves are\n"
  "not included.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Unpacked into a folder of the user's choice, the zip gives bin\vek.exe and doc\ right in it.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VEK_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependency list from the programs' libraries needs dpkg-shlibdeps and file.
  find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
  find_program(FILE_PROGRAM file)
  if(DPKG_SHLIBDEPS_PROGRAM AND FILE_PROGRAM)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  endif()
endif()

include(CPack)
