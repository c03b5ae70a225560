# What `cmake --install` puts in place, in the usual folders under the prefix: the application,
# the reminder agent and its autostart template, the application's icon (the hicolor theme, named "quendrel" as the desktop entries say) and the licences.
# The desktop entries and the share program add their own rules beside their targets.
include(GNUInstallDirs)

install(TARGETS App RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The audio backend module, which the application opens from its own folder at the first sound.
install(TARGETS tolva_media LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})

# The reminder agent beside the application, and the template of its autostart entry: the
# application writes the entry (with the agent's full path) into the user's autostart folder
# while reminders are on. It is not a system-wide autostart entry, which would start the agent
# for every user whatever their switch says.
install(TARGETS TolvaReminders RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
