# What `cmake --install` puts where, and the packages `cpack` makes from it.
#
# Native tree (the .deb):  bin/cvpack, share/man/man1/cvpack.1, and the Windows programs of the
#                          Windows trees: CV_WIN_BUILD_DIR's (i686) in share/cvpack/win32/ and
#                          CV_WIN64_BUILD_DIR's (x86-64) in share/cvpack/win64/ (setup.exe, the
#                          launcher to put on a medium, and cvpack.exe).
# i686 Windows tree (the .zip): cvpack.exe and setup.exe at the top, with the manual page and
#                          README, and the x86-64 programs of CV_WIN64_BUILD_DIR under x64/.
include(GNUInstallDirs)

set(cv_manual ${CMAKE_SOURCE_DIR}/tools/cvpack/cvpack.1)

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
  # Windows users unpack the zip and find the two programs at once.
  install(TARGETS cvpack setup RUNTIME DESTINATION .)
  install(FILES ${cv_manual} ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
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
  install(FILES ${cv_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  cv_install_programs_of(${CV_WIN_BUILD_DIR} CV_WIN_BUILD_DIR ${CMAKE_INSTALL_DATADIR}/cvpack/win32)
  cv_install_programs_of(${CV_WIN64_BUILD_DIR} CV_WIN64_BUILD_DIR
                         ${CMAKE_INSTALL_DATADIR}/cvpack/win64)
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_PACKAGE_NAME cvpack)
set(CPACK_PACKAGE_VENDOR "Corvane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes and checks the installation media of the setup launcher")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "cvpack packs a folder into the catalogue, payload and block file that setup.exe unpacks,\n"
       "and lists, verifies and extracts such media. The package carries setup.exe and cvpack.exe\n"
       "for 32-bit Windows in /usr/share/cvpack/win32, and for 64-bit Windows without 32-bit\n"
       "support in /usr/share/cvpack/win64.")
set(CPACK_PACKAGE_CONTACT "Corvane maintainers <maintainers@corvane.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
