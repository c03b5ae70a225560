# What `cmake --install` puts in place, in the usual folders under the prefix: the programs and
# the audio backend, the desktop entries, the template of the reminder agent's autostart entry,
# the application's icon (the hicolor theme, named "quendrel" as the desktop entries say) and
# the licences (ours, the shipped font's, the linked libraries'). Every rule is here, so that the target below builds what they install.
include(GNUInstallDirs)

# The application, the share program, the reminder agent beside the application, and the audio
# backend module, which the application opens from its own folder at the first sound.
set(TOLVA_INSTALLED_TARGETS App TolvaShare TolvaReminders tolva_media)
install(TARGETS ${TOLVA_INSTALLED_TARGETS}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
# Everything the rules install, for a build that wants only that (scripts/run-app); a plain
# build (the `all` target) builds it too.
add_custom_target(tolva_installed)
add_dependencies(tolva_installed ${TOLVA_INSTALLED_TARGETS})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/quendrel.desktop ${CMAKE_SOURCE_DIR}/packaging/quendrel-share.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The template of the agent's autostart entry: the application writes the entry (with the
# agent's full path) into the user's autostart folder once the learner turned reminders on.
# It is not a system-wide autostart entry, which would start the agent for every user whatever
# their switch says.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quendrel-reminders.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/quendrel)

install(FILES ${CMAKE_SOURCE_DIR}/assets/brand/quendrel_icon.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
    RENAME quendrel.svg)

# Our licence when the tree has one, and the notices of the third-party files we ship.
set(TOLVA_LICENCE_DIR ${CMAKE_INSTALL_DATADIR}/doc/quendrel)
foreach(licence LICENSE COPYING)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${licence})
        install(FILES ${CMAKE_SOURCE_DIR}/${licence} DESTINATION ${TOLVA_LICENCE_DIR})
    endif()
endforeach()
file(GLOB TOLVA_THIRD_PARTY_NOTICES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*/OFL-*.txt ${CMAKE_SOURCE_DIR}/assets/*/LICENSE*)
install(FILES ${TOLVA_THIRD_PARTY_NOTICES} DESTINATION ${TOLVA_LICENCE_DIR})

# The notices of the libraries that the installed programs link, and of nlohmann-json, which is
# compiled into them: each package's Debian copyright file, as <package>.copyright. A package
# that this system lacks is left out.
set(TOLVA_LINKED_PACKAGES
    libqt6core6 libqt6concurrent6 libqt6dbus6 libqt6gui6 libqt6multimedia6 libqt6network6 libqt6opengl6
    libqt6qml6 libqt6qmlmodels6 libqt6quick6 libqt6quickcontrols2-6 libqt6svg6 libqt6texttospeech6
    libqcoro6core0 libqcoro6network0 libqcoro6qml0
    libsqlite3-0 libicu72 libgumbo1 libsecret-1-0 libglib2.0-0 libmpg123-0 libsoundtouch1 libglx0 libopengl0
    nlohmann-json3-dev)
foreach(package ${TOLVA_LINKED_PACKAGES})
    if(EXISTS /usr/share/doc/${package}/copyright)
        # The real file: some packages' folders are links to another's.
        get_filename_component(notice /usr/share/doc/${package}/copyright REALPATH)
        install(FILES ${notice} DESTINATION ${TOLVA_LICENCE_DIR}/third-party RENAME ${package}.copyright)
    endif()
endforeach()
