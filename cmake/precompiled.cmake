# Headers that nearly every file of ours includes: parsed once per target.
set(TOLVA_PCH_HEADERS
    <algorithm> <functional> <memory> <optional> <utility> <variant> <vector> <coroutine>
    <QByteArray> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer>
    <QRegularExpression> <QString> <QStringList> <QUrl> <QVariant>
    <QCoroTask>
    <nlohmann/json.hpp>)

# Unity batches: several sources compiled as one; names local to a file must then be unique
# across its batch (anonymous namespaces are shared).
function(tolva_speed_up target)
    target_precompile_headers(${target} PRIVATE ${TOLVA_PCH_HEADERS} ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6
        UNITY_BUILD_UNIQUE_ID TOLVA_UNITY_ID)
endfunction()
