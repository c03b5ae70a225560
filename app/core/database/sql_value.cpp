/*
 * Converts one SqlValue to an optional integer, real or text, and reads SqlRow columns by name.
 * The plain typed reads turn a NULL or absent column into FormatError, and conversion errors come
 * from the value conversions. textFromUtf8 decodes stored UTF-8 while keeping leading U+FEFF
 * characters.
 */
#include "core/database/sql_value.h"

#include <cstring>

#include "core/errors.h"

#include <QLocale>

#include <cmath>

namespace tolva {

std::optional<qint64> SqlValue::toOptionalInt() const
{
    switch (type()) {
    case Type::Null:
        return std::nullopt;
    case Type::Integer:
        return integer();
    case Type::Real:
        // Truncation goes toward zero: 2.7 reads as 2 and -2.7 as -2.
        return qint64(std::trunc(real()));
    case Type::Text: {
        bool ok = false;
        // Surrounding spaces are ignored, so " 42 " reads as 42; "4.2" or "abc" fails and throws.
        const qint64 v = text().trimmed().toLongLong(&ok, 10);
        if (!ok)
            throw FormatError(QStringLiteral("entier attendu, texte trouvé : ") + text());
        return v;
    }
    // A blob leaves the switch and reaches the throw below.
    case Type::Blob:
        break;
    }
    throw FormatError(QStringLiteral("entier attendu, blob trouvé"));
}

std::optional<double> SqlValue::toOptionalReal() const
{
    switch (type()) {
    case Type::Null:
        return std::nullopt;
    case Type::Integer:
        return double(integer());
    case Type::Real:
        return real();
    case Type::Text: {
        bool ok = false;
        const double v = text().trimmed().toDouble(&ok);
        if (!ok)
            throw FormatError(QStringLiteral("nombre attendu, texte trouvé : ") + text());
        return v;
    }
    case Type::Blob:
        break;
    }
    throw FormatError(QStringLiteral("nombre attendu, blob trouvé"));
}

std::optional<QString> SqlValue::toOptionalText() const
{
    switch (type()) {
    case Type::Null:
        return std::nullopt;
    case Type::Integer:
        return QString::number(integer());
    case Type::Real:
        // realText writes whole reals with ".0", so 3.0 gives "3.0" rather than "3".
        return realText(real());
    case Type::Text:
        return text();
    case Type::Blob:
        // A blob is read as UTF-8 text.
        return QString::fromUtf8(blob());
    }
    // Reached only if type() were outside the enum.
    return std::nullopt;
}

QString SqlValue::debugText() const
{
    // Every non-NULL type yields a text, so the optional holds a value here.
    return isNull() ? QStringLiteral("null") : *toOptionalText();
}

const QStringList &SqlRow::columns() const
{
    // A default-constructed row has no column list; it returns this static empty list by
    // reference.
    static const QStringList empty;
    return _columns ? *_columns : empty;
}

int SqlRow::indexOf(const QString &column) const
{
    // With no column list, every lookup misses and the column reads as NULL.
    if (!_columns)
        return -1;
    // The last column of a name wins, as in a map built from the row.
    for (int i = int(_columns->size()) - 1; i >= 0; --i) {
        if (_columns->at(i) == column)
            return i;
    }
    return -1;
}

const SqlValue &SqlRow::value(const QString &column) const
{
    static const SqlValue null;
    const int i = indexOf(column);
    // A missing column returns the static NULL value, so the opt reads give none and the plain
    // reads throw.
    return i < 0 ? null : _values[size_t(i)];
}

qint64 SqlRow::intValue(const QString &column) const
{
    if (auto v = optInt(column))
        return *v;
    // Reached both for a NULL value and for a column the row lacks.
    throw FormatError(QStringLiteral("colonne %1 : valeur absente").arg(column));
}

double SqlRow::realValue(const QString &column) const
{
    if (auto v = optReal(column))
        return *v;
    throw FormatError(QStringLiteral("colonne %1 : valeur absente").arg(column));
}

QString SqlRow::textValue(const QString &column) const
{
    if (auto v = optText(column))
        return *v;
    throw FormatError(QStringLiteral("colonne %1 : valeur absente").arg(column));
}

QString textFromUtf8(const char *data, qsizetype size)
{
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    // Each leading byte-order mark becomes a U+FEFF in turn: EF BB BF 41 gives U+FEFF then "A",
    // and two marks give two U+FEFF.
    if (size >= 3 && std::memcmp(data, kBom, 3) == 0)
        return QChar(0xFEFF) + textFromUtf8(data + 3, size - 3);
    return QString::fromUtf8(data, size);
}

} // namespace tolva
