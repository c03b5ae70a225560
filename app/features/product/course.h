#pragma once

// A course: a learning language, optionally narrowed to a specialisation. Its code names the
// course's database file, content files and remote folders.

#include <QSet>
#include <QString>

#include <compare>
#include <optional>

namespace tolva {

inline const QString kBusinessSpecialization = QStringLiteral("varco");
inline const QString kMedicalSpecialization = QStringLiteral("sanvo");

// Chinese and Japanese are written "cn" and "jp" in course codes, content files, sound files
// and column names; every other language code stays as it is.
QString contentLanguageCode(const QString &language);

struct Course {
    QString language;
    QString specialization;

    Course() = default;
    explicit Course(QString lang, QString spec = {})
        : language(std::move(lang))
        , specialization(std::move(spec))
    {
    }

    // The language as contentLanguageCode() writes it, then "-" and the specialisation if any.
    QString code() const;
    QString toString() const { return QStringLiteral("Course(") + code() + QLatin1Char(')'); }

    bool operator==(const Course &) const = default;
    std::strong_ordering operator<=>(const Course &other) const
    {
        if (auto c = language.compare(other.language); c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        const int c = specialization.compare(other.specialization);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
};

inline size_t qHash(const Course &c, size_t seed = 0)
{
    return qHashMulti(seed, c.language, c.specialization);
}

bool isOfferedCourse(const Course &course);
// The interface languages allowed for a specialised course; none means no restriction.
std::optional<QSet<QString>> courseInterfaces(const Course &course);
// Content exists for every pair of two different languages.
inline bool hasPairContent(const QString &a, const QString &b)
{
    return a != b;
}

} // namespace tolva
