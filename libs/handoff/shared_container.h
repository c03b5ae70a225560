#pragma once

// The application group on this desktop: one folder under the XDG data folder,
// "<data>/<group id>/", holding the shared container ("container/", where the share program
// copies shared files) and the shared defaults ("defaults.json", a small key-value file).
// Keeping the defaults outside the container means no shared file can take their place.

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <variant>

namespace tolva::handoff {

class SharedGroup {
public:
    // `dataRoot` defaults to the XDG data folder (XDG_DATA_HOME, else ~/.local/share).
    explicit SharedGroup(QString groupId, QString dataRoot = QString());

    const QString &groupId() const { return _groupId; }
    QString folder() const;
    QString containerPath() const;
    QString defaultsPath() const;
    // Creates the group's folders (mode 0700); false when it cannot, or when the group folder,
    // its container or its defaults file is a symbolic link (it could lead out of the group).
    bool ensureCreated() const;

    // Whether `path` (absolute, possibly with "..") names a file inside the container once
    // resolved: the canonical path of an existing file under the canonical container folder.
    std::optional<QString> resolveInsideContainer(const QString &path) const;

private:
    QString _groupId;
    QString _root;
};

// The shared defaults of a group: data values and text values by key. A value is stored as a
// text (JSON string) or as data ({"data": Base64}). Writes go through `synchronize`, which
// replaces the file atomically (mode 0600).
class SharedDefaults {
public:
    using Value = std::variant<QByteArray, QString>;

    // None when the file exists but cannot be read or is not a defaults file, or when it or the
    // group folder is a symbolic link, or it is not a regular file; an absent file opens empty.
    // With `setAsideDamaged`, a file that is not a defaults file (or is far too large for one) is
    // renamed "defaults.json.damaged-<UTC time>" (earlier ones are kept) and the defaults open
    // empty.
    static std::optional<SharedDefaults> open(const SharedGroup &group, bool setAsideDamaged = false);

    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QString> text(const QString &key) const;
    void setData(const QString &key, const QByteArray &value);
    void setText(const QString &key, const QString &value);
    void remove(const QString &key);
    bool synchronize() const;

private:
    QString _path;
    QString _folder;
    std::map<QString, Value> _values;
};

} // namespace tolva::handoff
