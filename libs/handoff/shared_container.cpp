/*
 * Implements the group folder and its key-value defaults file. SharedGroup composes paths from the
 * group id and the data root. Its ensureCreated makes the folders and checks that they are real
 * owner-only folders, and resolveInsideContainer checks a given path against the container.
 * SharedDefaults::open reads defaults.json through readRegularFile into a map of texts and
 * Base64-decoded data, optionally setting a damaged file aside. The setters change only the
 * in-memory map; nothing reaches the disk until synchronize writes the whole map through
 * replaceFile.
 */
#include "handoff/shared_container.h"
#include "handoff/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace tolva::handoff {

using Json = nlohmann::ordered_json;

namespace {
// The hand-off list with its texts (each argument at most 128 KiB, all of them a few MiB).
constexpr qint64 kDefaultsMaxBytes = 16 * 1024 * 1024;
} // namespace

SharedGroup::SharedGroup(QString groupId, QString dataRoot)
    : _groupId(std::move(groupId))
    , _root(dataRoot.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : std::move(dataRoot))
{
}

QString SharedGroup::folder() const
{
    return _root + QLatin1Char('/') + _groupId;
}

QString SharedGroup::containerPath() const
{
    return folder() + QStringLiteral("/container");
}

QString SharedGroup::defaultsPath() const
{
    return folder() + QStringLiteral("/defaults.json");
}

namespace {
// A link in the group's place may lead anywhere: nothing of the group is ever a link.
bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}
} // namespace

bool SharedGroup::ensureCreated() const
{
    // Rejects ids that are empty, contain a slash or start with a dot, so the group folder is one
    // level directly under the root and never "." or "..".
    if (_root.isEmpty() || _groupId.isEmpty() || _groupId.contains(QLatin1Char('/')) || _groupId.startsWith(QLatin1Char('.')))
        return false;
    if (isLink(folder()) || isLink(containerPath()) || isLink(defaultsPath()))
        return false;
    if (!private_files::makeFolders(containerPath()))
        return false;
    // Created just now or found: still real folders right under the data folder.
    const QString root = QFileInfo(_root).canonicalFilePath();
    // Rechecked after creation: comparing canonical paths catches a link placed at the group level
    // between the first checks and makeFolders.
    if (isLink(folder()) || isLink(containerPath()) || root.isEmpty() ||
        QFileInfo(folder()).canonicalFilePath() != root + QLatin1Char('/') + _groupId)
        return false;
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QFile::setPermissions(folder(), owner) && QFile::setPermissions(containerPath(), owner);
}

std::optional<QString> SharedGroup::resolveInsideContainer(const QString &path) const
{
    const QString container = QFileInfo(containerPath()).canonicalFilePath();
    const QFileInfo file(path);
    if (container.isEmpty() || isLink(folder()) || isLink(containerPath()) || !file.isAbsolute() || !file.isFile())
        return std::nullopt;
    const QString canonical = file.canonicalFilePath();
    // The trailing slash keeps a sibling folder whose name merely begins with the container's name
    // from matching.
    if (canonical.isEmpty() || !canonical.startsWith(container + QLatin1Char('/')))
        return std::nullopt;
    return canonical;
}

std::optional<SharedDefaults> SharedDefaults::open(const SharedGroup &group, bool setAsideDamaged)
{
    SharedDefaults defaults;
    defaults._path = group.defaultsPath();
    defaults._folder = group.folder();
    if (isLink(defaults._folder) || isLink(defaults._path))
        return std::nullopt;
    // Never through a link, never waiting on a pipe, never more than a hand-off can hold.
    QString refusal;
    const auto bytes = private_files::readRegularFile(defaults._path, kDefaultsMaxBytes, &refusal);
    // readRegularFile refuses an oversized file like any other failure, and the second lstat tells
    // this case apart so that the file can be set aside as damaged. A missing file reads as size
    // 0.
    const bool tooLarge = !bytes && private_files::regularFileSize(defaults._path).value_or(0) > kDefaultsMaxBytes;
    if (!bytes && !tooLarge)
        return refusal.isEmpty() ? std::optional(defaults) : std::nullopt;
    const Json object = bytes ? Json::parse(bytes->begin(), bytes->end(), nullptr, false) : Json();
    if (tooLarge || object.is_discarded() || !object.is_object()) {
        if (!setAsideDamaged)
            return std::nullopt;
        // Kept for a look, out of the way of the next write; an earlier kept file stays too.
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        // If the rename fails, open fails too instead of opening empty over the damaged file.
        if (!private_files::setAside(defaults._path, stamp))
            return std::nullopt;
        return defaults;
    }
    // Members of any other shape are dropped, so a later synchronize writes only the kept ones.
    for (const auto &[key, value] : object.items()) {
        const auto name = QString::fromStdString(key);
        if (value.is_string()) {
            defaults._values[name] = QString::fromStdString(value.get<std::string>());
        } else if (value.is_object() && value.contains("data") && value["data"].is_string()) {
            const auto text = value["data"].get<std::string>();
            defaults._values[name] = QByteArray::fromBase64(QByteArray::fromStdString(text));
        }
    }
    return defaults;
}

std::optional<QByteArray> SharedDefaults::data(const QString &key) const
{
    const auto it = _values.find(key);
    // A key stored as text is not returned as data, and text does the reverse.
    if (it == _values.end() || !std::holds_alternative<QByteArray>(it->second))
        return std::nullopt;
    return std::get<QByteArray>(it->second);
}

std::optional<QString> SharedDefaults::text(const QString &key) const
{
    const auto it = _values.find(key);
    if (it == _values.end() || !std::holds_alternative<QString>(it->second))
        return std::nullopt;
    return std::get<QString>(it->second);
}

void SharedDefaults::setData(const QString &key, const QByteArray &value)
{
    // Assigning a QByteArray to the variant turns an existing text value into data.
    _values[key] = value;
}

void SharedDefaults::setText(const QString &key, const QString &value)
{
    _values[key] = value;
}

void SharedDefaults::remove(const QString &key)
{
    _values.erase(key);
}

bool SharedDefaults::synchronize() const
{
    // A link in place of the file or its folder would send the write elsewhere.
    if (isLink(_folder) || isLink(_path) || !private_files::makeFolders(_folder))
        return false;
    Json object = Json::object();
    for (const auto &[key, value] : _values) {
        // Keys come out in map order, so the same values always serialize to the same bytes.
        if (const auto *bytes = std::get_if<QByteArray>(&value))
            object[key.toStdString()] = Json{{"data", bytes->toBase64().toStdString()}};
        else
            object[key.toStdString()] = std::get<QString>(value).toStdString();
    }
    // The whole map is serialized compactly and the file replaced whole; the map is kept, so the
    // object stays usable after a failed write.
    return private_files::replaceFile(_path, QByteArray::fromStdString(object.dump()));
}

} // namespace tolva::handoff
