#pragma once

// Values that travel to and from SQLite: statement arguments and result rows.

#include "core/number_text.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tolva {

// One SQLite value: NULL, integer, real, text or blob.
class SqlValue {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(std::nullopt_t) {}
    SqlValue(int v)
        : _v(qint64(v))
    {
    }
    SqlValue(long v)
        : _v(qint64(v))
    {
    }
    SqlValue(long long v)
        : _v(qint64(v))
    {
    }
    SqlValue(unsigned v)
        : _v(qint64(v))
    {
    }
    SqlValue(bool v)
        : _v(qint64(v ? 1 : 0))
    {
    }
    SqlValue(double v)
        : _v(v)
    {
    }
    SqlValue(QString v)
        : _v(std::move(v))
    {
    }
    SqlValue(const char *v)
        : _v(QString::fromUtf8(v))
    {
    }
    SqlValue(QByteArray v)
        : _v(std::move(v))
    {
    }
    template <class T>
    SqlValue(const std::optional<T> &v)
    {
        if (v)
            *this = SqlValue(*v);
    }

    Type type() const { return Type(_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isText() const { return type() == Type::Text; }
    bool isBlob() const { return type() == Type::Blob; }

    // Raw access; the caller has checked the type.
    qint64 integer() const { return std::get<qint64>(_v); }
    double real() const { return std::get<double>(_v); }
    const QString &text() const { return std::get<QString>(_v); }
    const QByteArray &blob() const { return std::get<QByteArray>(_v); }

    // Integer reading of the row records: integers as they are, reals truncated toward zero,
    // text parsed as a decimal integer; none for NULL. Throws FormatError otherwise.
    std::optional<qint64> toOptionalInt() const;
    std::optional<double> toOptionalReal() const;
    // Text form of any value (integers in decimal, whole reals with ".0"); none for NULL.
    std::optional<QString> toOptionalText() const;
    // Text form for logs: NULL as "null".
    QString debugText() const;

    bool operator==(const SqlValue &) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> _v;
};

using SqlArgs = std::vector<SqlValue>;

// One result row: reads a column by name (a missing column reads as NULL).
class SqlRow {
public:
    SqlRow() = default;
    SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
        : _columns(std::move(columns))
        , _values(std::move(values))
    {
    }

    const QStringList &columns() const;
    const std::vector<SqlValue> &values() const { return _values; }
    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    const SqlValue &value(const QString &column) const;
    const SqlValue &at(int index) const { return _values.at(size_t(index)); }

    // Typed reads. The plain forms throw FormatError when the value is NULL or not readable.
    qint64 intValue(const QString &column) const;
    double realValue(const QString &column) const;
    QString textValue(const QString &column) const;
    std::optional<qint64> optInt(const QString &column) const { return value(column).toOptionalInt(); }
    std::optional<double> optReal(const QString &column) const { return value(column).toOptionalReal(); }
    std::optional<QString> optText(const QString &column) const { return value(column).toOptionalText(); }

private:
    int indexOf(const QString &column) const;
    std::shared_ptr<const QStringList> _columns;
    std::vector<SqlValue> _values;
};

using SqlRows = std::vector<SqlRow>;

// What a write statement did.
struct ExecResult {
    qint64 rowsAffected = 0;
    qint64 lastInsertRowId = 0;
};

// Text stored by SQLite as UTF-8, as a QString. QString::fromUtf8 drops a leading U+FEFF
// (taken for a byte-order mark); a stored text keeps every character.
QString textFromUtf8(const char *data, qsizetype size);

} // namespace tolva
