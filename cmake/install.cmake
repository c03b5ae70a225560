# What `cmake --install` puts in place, in the usual folders under the prefix: the programs and
# the audio backend, the desktop entries, the template of the reminder agent's autostart entry,
# the application's icon (the hicolor theme, named "quendrel" as the desktop entries say) and
# the licences. Every rule is here, so that the target below builds what they install.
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
