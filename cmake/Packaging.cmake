# What `cmake --install` puts where, and the packages `cpack` makes from it.
#
# Native tree (the .deb):  bin/cvpack, share/man/man1/cvpack.1, and the Windows programs of the
#                          Windows tree CV_WIN_BUILD_DIR in share/cvpack/win32/ (setup.exe, the
#                          launcher to put on a medium, and cvpack.exe).
# Windows tree (the .zip): cvpack.exe and setup.exe at the top, with the manual page and README.
include(GNUInstallDirs)

set(cv_manual ${CMAKE_SOURCE_DIR}/tools/cvpack/cvpack.1)

if(WIN32)
  # Windows users unpack the zip and find the two programs at once.
  install(TARGETS cvpack setup RUNTIME DESTINATION .)
  install(FILES ${cv_manual} ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME cvpack-${PROJECT_VERSION}-win32)
else()
  install(TARGETS cvpack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${cv_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The Windows tree is another build; say which one is missing instead of a bare "cannot find".
  set(cv_win_programs ${CV_WIN_BUILD_DIR}/bin/setup.exe ${CV_WIN_BUILD_DIR}/bin/cvpack.exe)
  install(CODE "
    foreach(program ${cv_win_programs})
      if(NOT EXISTS \${program})
        message(FATAL_ERROR \"\${program} is missing: build the Windows tree first (README), \"
                            \"or point CV_WIN_BUILD_DIR at one\")
      endif()
    endforeach()")
  install(PROGRAMS ${cv_win_programs} DESTINATION ${CMAKE_INSTALL_DATADIR}/cvpack/win32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME cvpack)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes and checks the installation media of the setup launcher")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "cvpack packs a folder into the catalogue, payload and block file that setup.exe unpacks,\n"
       "and lists, verifies and extracts such media. The package carries setup.exe and cvpack.exe\n"
       "for 32-bit Windows in /usr/share/cvpack/win32.")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <maintainers@corvane.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
