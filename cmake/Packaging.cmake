# What `cmake --install` puts where, and the packages `cpack` makes from it.
#
# Native tree (the .deb):  bin/cvpack, share/man/man1/cvpack.1.gz, share/doc/cvpack/copyright
#                          (LICENSE and THIRD-PARTY-NOTICES), and the Windows programs of the
#                          Windows trees: CV_WIN_BUILD_DIR's (i686) in share/cvpack/win32/ and
#                          CV_WIN64_BUILD_DIR's (x86-64) in share/cvpack/win64/ (setup.exe, the
#                          launcher to put on a medium, and cvpack.exe).
# i686 Windows tree (the .zip): cvpack.exe and setup.exe at the top, with the manual as plain
#                          text, a README for Windows users and the licences (all with CRLF line
#                          ends), and the x86-64 programs of CV_WIN64_BUILD_DIR under x64/.
include(GNUInstallDirs)

set(cv_manual ${CMAKE_SOURCE_DIR}/tools/cvpack/cvpack.1)
# The licences are read when the tree is configured: a change configures it again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE
                                                               ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES)

# The other Windows tree is another build; say which one is missing instead of a bare "cannot
# find".
function(cv_install_programs_of tree variable destination)
  set(programs ${tree}/bin/setup.exe ${tree}/bin/cvpack.exe)
  install(CODE "
    foreach(program ${programs})
      if(NOT EXISTS \${program})
        message(FATAL_ERROR \"\${program} is missing: build that Windows tree first (README), \"
                            \"or point ${variable} at one\")
      endif()
    endforeach()")
  install(PROGRAMS ${programs} DESTINATION ${destination})
endfunction()

if(WIN32)
  # Windows users unpack the zip and find the two programs at once, and texts Notepad reads: the
  # manual rendered (nroff, from groff-base) and the licences with CRLF line ends.
  find_program(CV_NROFF nroff)
  set(cv_texts ${CMAKE_BINARY_DIR}/texts)
  if(CV_NROFF)
    add_custom_command(
      OUTPUT ${cv_texts}/cvpack.txt
      COMMAND ${CMAKE_COMMAND} -DNROFF=${CV_NROFF} -DMANUAL=${cv_manual}
              -DOUT=${cv_texts}/cvpack.txt -P ${CMAKE_SOURCE_DIR}/cmake/RenderManual.cmake
      DEPENDS ${cv_manual} ${CMAKE_SOURCE_DIR}/cmake/RenderManual.cmake
      COMMENT "Rendering the manual as plain text for the zip"
      VERBATIM)
    add_custom_target(cv_manual_text ALL DEPENDS ${cv_texts}/cvpack.txt)
  else()
    install(CODE "message(FATAL_ERROR \"the zip's manual is rendered with nroff: install groff-base \"
                                      \"and configure again\")")
  endif()
  foreach(text LICENSE THIRD-PARTY-NOTICES)
    file(READ ${CMAKE_SOURCE_DIR}/${text} content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${cv_texts}/${text}.txt "${content}")
    install(FILES ${cv_texts}/${text}.txt DESTINATION .)
  endforeach()
  install(TARGETS cvpack setup RUNTIME DESTINATION .)
  install(FILES ${cv_texts}/cvpack.txt DESTINATION . OPTIONAL)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/README-Windows.txt DESTINATION . RENAME README.txt)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # For a Windows without 32-bit support.
    cv_install_programs_of(${CV_WIN64_BUILD_DIR} CV_WIN64_BUILD_DIR x64)
    set(CPACK_PACKAGE_FILE_NAME cvpack-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME cvpack-${PROJECT_VERSION}-win64)
  endif()
else()
  install(TARGETS cvpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian's policy: manual pages compressed with gzip -9, without a name or time inside (-n), so
  # two builds give the same bytes.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/cvpack.1.gz
    COMMAND sh -c "gzip -9nc '${cv_manual}' > '${CMAKE_BINARY_DIR}/cvpack.1.gz'"
    DEPENDS ${cv_manual}
    VERBATIM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/packaging/changelog' > '${CMAKE_BINARY_DIR}/changelog.gz'"
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  add_custom_target(cv_compressed_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/cvpack.1.gz
                                                   ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/cvpack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cvpack)
  # The package's copyright file: this project's licence, then what its Windows programs contain.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE cv_license)
  file(READ ${CMAKE_SOURCE_DIR}/THIRD-PARTY-NOTICES cv_notices)
  file(WRITE ${CMAKE_BINARY_DIR}/copyright "${cv_license}\n\n${cv_notices}")
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/cvpack)
  cv_install_programs_of(${CV_WIN_BUILD_DIR} CV_WIN_BUILD_DIR ${CMAKE_INSTALL_DATADIR}/cvpack/win32)
  cv_install_programs_of(${CV_WIN64_BUILD_DIR} CV_WIN64_BUILD_DIR
                         ${CMAKE_INSTALL_DATADIR}/cvpack/win64)
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME cvpack)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes and checks the installation media of the setup launcher")
# Debian asks for lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "cvpack packs a folder into the catalogue, payload and block file that\n"
       "setup.exe unpacks, and lists, verifies and extracts such media. The package\n"
       "carries setup.exe and cvpack.exe for 32-bit Windows in /usr/share/cvpack/win32,\n"
       "and for 64-bit Windows without 32-bit support in /usr/share/cvpack/win64.")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <maintainers@corvane.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
