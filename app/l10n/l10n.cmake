# The message tables: generated at build time from messages.csv into the build folder.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TOLVA_L10N_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOLVA_L10N_OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/l10n_generated)
set(TOLVA_L10N_OUTPUTS
    ${TOLVA_L10N_OUTPUT_DIR}/l10n/app_localizations_members.inc
    ${TOLVA_L10N_OUTPUT_DIR}/l10n/app_localizations_data.cpp
    ${TOLVA_L10N_OUTPUT_DIR}/l10n/message_texts.h)

add_custom_command(
    OUTPUT ${TOLVA_L10N_OUTPUTS}
    COMMAND Python3::Interpreter ${TOLVA_L10N_SOURCE_DIR}/gen_messages.py
            ${TOLVA_L10N_SOURCE_DIR}/messages.csv ${TOLVA_L10N_OUTPUT_DIR}/l10n
    DEPENDS ${TOLVA_L10N_SOURCE_DIR}/gen_messages.py ${TOLVA_L10N_SOURCE_DIR}/messages.csv
    COMMENT "Generating the message tables from messages.csv"
    VERBATIM)

target_sources(tolva_core PRIVATE ${TOLVA_L10N_OUTPUTS})
target_include_directories(tolva_core PUBLIC ${TOLVA_L10N_OUTPUT_DIR})
# The QML registration names MessageTexts's header by its file name alone.
set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/tolva_core_qmltyperegistrations.cpp
    APPEND PROPERTY INCLUDE_DIRECTORIES ${TOLVA_L10N_OUTPUT_DIR}/l10n)
