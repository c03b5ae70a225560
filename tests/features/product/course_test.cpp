/*
 * Tests Course values: code() maps only Chinese and Japanese and appends the specialisation,
 * equality and hashing follow the stored fields, only some specialised courses are offered, and
 * specialised courses limit the interface languages.
 */
#include "features/product/course.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace tolva;

TEST(Course, CodesMapOnlyChineseAndJapaneseAndAppendTheSpecialisation)
{
    const std::pair<Course, const char *> cases[] = {
        {Course("en"), "en"},
        {Course("zh"), "cn"},
        {Course("ja"), "jp"},
        {Course("en", kBusinessSpecialization), "en-varco"},
        {Course("en", kMedicalSpecialization), "en-sanvo"},
        {Course("es", kBusinessSpecialization), "es-varco"},
    };
    for (const auto &[course, code] : cases)
        EXPECT_EQ(course.code(), QLatin1String(code));
    // Equality compares the stored language, so "zh" and "cn" differ even though "zh" has the code
    // "cn".
    EXPECT_NE(Course("zh"), Course("cn"));
    EXPECT_EQ(Course("zh").language, "zh");
    EXPECT_EQ(Course("en", kBusinessSpecialization).toString(), "Course(en-varco)");
    // The business constant equals the literal "varco", so both courses hash alike.
    EXPECT_EQ(qHash(Course("en", kBusinessSpecialization)), qHash(Course("en", "varco")));
}

TEST(Course, OnlyTheThreeSpecialisedCoursesAreOffered)
{
    // Any language without a specialisation is offered, even "xx"; with one, only these three
    // pairs are, and the specialisation match is case-sensitive.
    const std::pair<Course, bool> cases[] = {
        {Course("de"), true},
        {Course("xx"), true},
        {Course("en", kBusinessSpecialization), true},
        {Course("en", kMedicalSpecialization), true},
        {Course("es", kBusinessSpecialization), true},
        {Course("de", kBusinessSpecialization), false},
        {Course("es", kMedicalSpecialization), false},
        {Course("en", "Varco"), false},
    };
    for (const auto &[course, offered] : cases)
        EXPECT_EQ(isOfferedCourse(course), offered) << course.toString().toStdString();
}

TEST(Course, SpecialisedCoursesRestrictTheInterfaceLanguages)
{
    // No set means no restriction; an unoffered specialised course has none either.
    EXPECT_FALSE(courseInterfaces(Course("en")).has_value());
    EXPECT_FALSE(courseInterfaces(Course("de", kBusinessSpecialization)).has_value());
    const auto medical = courseInterfaces(Course("en", kMedicalSpecialization));
    ASSERT_TRUE(medical.has_value());
    EXPECT_EQ(*medical, (QSet<QString>{"fr", "es", "it", "de", "pt"}));
    EXPECT_EQ(*courseInterfaces(Course("es", kBusinessSpecialization)), (QSet<QString>{"fr", "en", "it", "de", "pt", "pl"}));
    EXPECT_TRUE(hasPairContent("en", "fr"));
    // A language paired with itself has no content.
    EXPECT_FALSE(hasPairContent("en", "en"));
}
