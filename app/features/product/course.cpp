/*
 * Maps language codes as content writes them, builds course codes and checks specialised courses
 * against a fixed table of offered ones. findOffered looks a course up in that table by its exact
 * language and specialisation; isOfferedCourse and courseInterfaces both rely on it.
 */
#include "features/product/course.h"

#include <array>

namespace tolva {

namespace {
struct OfferedCourse {
    const char *language;
    const QString *specialization;
    std::initializer_list<const char *> interfaces;
};

// A function-local static, so the table is built once, on first use.
const std::array<OfferedCourse, 3> &offeredCourses()
{
    static const std::array<OfferedCourse, 3> table{{
        {"en", &kBusinessSpecialization, {"fr", "es", "it", "de", "pt", "pl"}},
        {"en", &kMedicalSpecialization, {"fr", "es", "it", "de", "pt"}},
        {"es", &kBusinessSpecialization, {"fr", "en", "it", "de", "pt", "pl"}},
    }};
    return table;
}

const OfferedCourse *findOffered(const Course &course)
{
    for (const auto &row : offeredCourses())
        if (course.language == QLatin1String(row.language) && course.specialization == *row.specialization)
            return &row;
    return nullptr;
}
} // namespace

QString contentLanguageCode(const QString &language)
{
    if (language == QLatin1String("zh"))
        return QStringLiteral("cn");
    if (language == QLatin1String("ja"))
        return QStringLiteral("jp");
    return language;
}

QString Course::code() const
{
    const QString mapped = contentLanguageCode(language);
    // Example: Course("zh", "varco") gives "cn-varco"; Course("de") gives "de".
    return specialization.isEmpty() ? mapped : mapped + QLatin1Char('-') + specialization;
}

bool isOfferedCourse(const Course &course)
{
    // A course without a specialisation counts as offered whatever its language; only specialised
    // courses must match a row.
    return course.specialization.isEmpty() || findOffered(course) != nullptr;
}

std::optional<QSet<QString>> courseInterfaces(const Course &course)
{
    const auto *row = findOffered(course);
    if (!row)
        return std::nullopt;
    QSet<QString> set;
    for (const char *lang : row->interfaces)
        set.insert(QString::fromLatin1(lang));
    return set;
}

} // namespace tolva
