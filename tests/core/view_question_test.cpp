#include "core/view_question.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace tolva;

// Each question gets exactly one answer: the view's, given with the question's number; a newer
// question answers the older "no", and the late answer of that older dialog (its promise settles
// after the newer one was asked) is not taken as the newer one's.
TEST(ViewQuestion, EachQuestionTakesOnlyItsOwnAnswer)
{
    struct Case {
        const char *name;
        QVariant reply;
        bool stale; // answered with the number of the question asked before
        std::optional<bool> expected; // none: still waiting
    };
    const Case cases[] = {
        {"yes", true, false, true},
        {"no", false, false, false},
        {"dismissed", QVariant(), false, false},
        {"a text is no yes", QStringLiteral("true"), false, false},
        {"late answer of the replaced dialog", true, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewQuestion question;
        OneShot<bool> first = question.ask();
        const int firstNumber = question.number();
        OneShot<bool> second = question.ask();
        ASSERT_TRUE(first.isSet());
        EXPECT_FALSE(first.value()) << "replaced: no";
        question.answer(c.reply, c.stale ? firstNumber : question.number());
        EXPECT_EQ(second.isSet() ? std::optional<bool>(second.value()) : std::nullopt, c.expected);
    }
}

TEST(ViewQuestion, GoingAwayAnswersNo)
{
    auto question = std::make_unique<ViewQuestion>();
    OneShot<bool> answer = question->ask();
    question.reset();
    ASSERT_TRUE(answer.isSet());
    EXPECT_FALSE(answer.value());
}
