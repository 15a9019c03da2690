# Installation as a Linux program: "cmake --install" (with DESTDIR for staging) and a
# Debian package through CPack ("cpack -G DEB" in the build folder).
include(GNUInstallDirs)

set(KRV_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(TARGETS krvsafe krvsafe-peer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KRV_DATA_DIR}/man/krvsafe.1 ${KRV_DATA_DIR}/man/krvsafe-peer.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KRV_DATA_DIR}/bash-completion/krvsafe
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# systemd looks for user units under <prefix>/lib/systemd/user, for /usr and /usr/local.
install(FILES ${KRV_DATA_DIR}/systemd/krvsafe-scan.service DESTINATION lib/systemd/user)

# The window client, its menu entry and its icon.
if(TARGET KrvSafeUI)
  install(TARGETS KrvSafeUI RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${KRV_DATA_DIR}/krvsafe.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  if(EXISTS ${KRV_DATA_DIR}/krvsafe.svg)
    install(FILES ${KRV_DATA_DIR}/krvsafe.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krvsafe)
set(CPACK_PACKAGE_VENDOR "Korvan·Tesmo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Administrator client of the Korvan·Tesmo website-backend protection")
set(CPACK_PACKAGE_CONTACT "Korvan·Tesmo administrators <root@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "less, bash-completion")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install test stages an installation and runs what it installed.
if(KRV_BUILD_TESTS)
  add_test(NAME install_tests
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_SOURCE_DIR})
  set_tests_properties(install_tests PROPERTIES ENVIRONMENT "TZ=CST-8;LC_ALL=C.UTF-8"
                                                TIMEOUT 900 SKIP_RETURN_CODE 77)
endif()
