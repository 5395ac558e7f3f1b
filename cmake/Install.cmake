# What `cmake --install build [--prefix DIR]` lays out (default prefix /opt/tervano):
#   bin/                 the program and the tools
#   lib/                 the stand-in MYOB ODBC driver
#   share/tervano/       README.md, the example systemd units (systemd/), and the demo's scripts
#                        and templates, so that a demo link folder can be made from the install:
#                        share/tervano/scripts/demo-folder.sh DIR PREFIX/bin
# Plain bin/ and lib/ rather than the distribution's multiarch folders: the demo scripts and
# myob-sandbox find the driver in ../lib beside bin/.
set(tervano_share share/tervano)

install(TARGETS tervanomyob RUNTIME DESTINATION bin)
foreach(tool tablefile stagingdb myob-sandbox tervano-export)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION bin)
    endif()
endforeach()
if(TARGET odbcmyob)
    install(TARGETS odbcmyob LIBRARY DESTINATION lib)
endif()

install(FILES README.md DESTINATION ${tervano_share})
install(FILES share/systemd/tervano-link.timer DESTINATION ${tervano_share}/systemd)
# The service names the program where it is installed, which is known only at install time.
install(CODE "
    set(TERVANO_INSTALLED_BIN \"\${CMAKE_INSTALL_PREFIX}/bin\")
    configure_file(\"${CMAKE_SOURCE_DIR}/share/systemd/tervano-link.service.in\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tervano_share}/systemd/tervano-link.service\"
        @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tervano_share}/systemd/tervano-link.service\")
")
install(PROGRAMS scripts/demo.sh scripts/demo-folder.sh DESTINATION ${tervano_share}/scripts)
install(DIRECTORY demo/ DESTINATION ${tervano_share}/demo)
