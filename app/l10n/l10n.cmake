# The message tables: generated at build time from messages.csv into the build folder.
#   app_localizations_data.cpp  the texts and one instantiation per message (tolva_core)
#   message_texts.h             the plain texts as properties for QML (Messages.texts), in a
#                               module of their own (tolva_texts, Tolva.Texts): a new message
#                               changes no other module's types, so no other QML file is
#                               compiled again
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TOLVA_L10N_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOLVA_L10N_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/l10n_generated)
set(TOLVA_L10N_DATA ${TOLVA_L10N_OUTPUT_DIR}/l10n/app_localizations_data.cpp)
set(TOLVA_L10N_TEXTS ${TOLVA_L10N_OUTPUT_DIR}/l10n/message_texts.h)

add_custom_command(
    OUTPUT ${TOLVA_L10N_DATA} ${TOLVA_L10N_TEXTS}
    COMMAND Python3::Interpreter ${TOLVA_L10N_SOURCE_DIR}/gen_messages.py
            ${TOLVA_L10N_SOURCE_DIR}/messages.csv ${TOLVA_L10N_OUTPUT_DIR}/l10n
    DEPENDS ${TOLVA_L10N_SOURCE_DIR}/gen_messages.py ${TOLVA_L10N_SOURCE_DIR}/messages.csv
    COMMENT "Generating the message tables from messages.csv"
    VERBATIM)

qt_add_library(tolva_texts STATIC)
qt_add_qml_module(tolva_texts
    URI Tolva.Texts
    VERSION 1.0
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Tolva/Texts
    PLUGIN_TARGET tolva_texts_plugin
    CLASS_NAME TolvaTextsPlugin
    SOURCES ${TOLVA_L10N_TEXTS})
target_include_directories(tolva_texts PUBLIC ${TOLVA_L10N_OUTPUT_DIR})
target_link_libraries(tolva_texts PUBLIC Qt6::Core Qt6::Qml PRIVATE tolva_warnings)
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/tolva_texts_qmltyperegistrations.cpp
    APPEND PROPERTY INCLUDE_DIRECTORIES ${TOLVA_L10N_OUTPUT_DIR}/l10n)

# Called once the ground layer exists: the tables are part of it.
function(tolva_add_message_tables ground)
    target_sources(${ground} PRIVATE ${TOLVA_L10N_DATA})
    # Out of the unity batches: a new message compiles the table alone.
    set_source_files_properties(${TOLVA_L10N_DATA} ${TOLVA_L10N_SOURCE_DIR}/messages.cpp
        TARGET_DIRECTORY ${ground} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    # Only what links the layers links it: a library that links it reads its types'
    # description, so every layer's types would be registered again, and all their QML compiled
    # again, at each new message. The layers' QML finds the module by their qmldir's dependency.
    target_include_directories(${ground} PUBLIC ${TOLVA_L10N_OUTPUT_DIR})
    add_dependencies(${ground} tolva_texts)
    set_property(TARGET ${ground} APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:tolva_texts>)
endfunction()
