#pragma once

// Which interface languages a learner may choose, and the default one. A learner cannot use
// the learning language itself as interface language (no content is translated into the
// language being learnt), and some specialised courses only exist in some translation
// languages.

#include "features/product/course.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace tolva {

// The interface languages, in the order offered to the learner: en, fr, es, it, de, pt, pl.
const QStringList &supportedUiLanguageCodes();

// The current code of a language: deprecated codes are replaced ("iw" gives "he", "in" gives
// "id"), region and script are dropped ("pt_PT" gives "pt").
QString canonicalLanguageCode(const QString &code);
// The canonical language code of a locale.
QString uiLanguageCode(const QLocale &locale);

bool isValidUiFor(const QString &ui, const QString &target);
bool isValidUiForCourse(const QString &ui, const Course &course);
QList<QLocale> selectableUiLocales(const QStringList &targets);
QList<QLocale> selectableUiLocalesFor(const Course &course);
// The interface languages a learner picks from on the onboarding's sheet and in the settings:
// selectableUiLocalesFor(course), with the current interface language inserted first when it is
// not among them.
QList<QLocale> uiLocaleChoicesFor(const Course &course, const QLocale &current);
QLocale defaultUiLocaleFor(const QString &preferred, const QString &target);

// The supported interface locale of the device's language, English when there is none.
QLocale deviceUiLocale();
// The same for a given device locale name ("fr_CA", "iw_IL", "ja").
QLocale deviceUiLocaleFor(const QString &deviceLocaleName);

} // namespace tolva
