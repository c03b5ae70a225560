#include "core/utils/bounded_json.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

using namespace tolva;
using json = nlohmann::ordered_json;

namespace {

// {"m0":0,"m1":1,...} with `members` members.
std::string objectOf(int members)
{
    std::string text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

BoundedJson decode(const std::string &text)
{
    return decodeBoundedJson(text.data(), text.data() + text.size());
}

} // namespace

// What the bounds refuse, and that everything else comes out as the ordinary decoder gives it
// (member order, a key given twice, integers and reals, texts with escapes).
TEST(BoundedJson, RefusesPastItsBoundsAndDecodesEverythingElseAsTheOrdinaryDecoder)
{
    using F = BoundedJson::Failure;
    struct Case {
        const char *name;
        std::string text;
        F failure;
    };
    const std::string deep = std::string(kMaxOutsideJsonDepth, '[') + std::string(kMaxOutsideJsonDepth, ']');
    const Case cases[] = {
        {"an object at the bound", objectOf(int(kMaxOutsideJsonMembers)), F::none},
        {"an object one member past it", objectOf(int(kMaxOutsideJsonMembers) + 1), F::tooManyMembers},
        {"such an object inside lists", "[1,[{\"a\":" + objectOf(int(kMaxOutsideJsonMembers) + 1) + "}]]", F::tooManyMembers},
        {"a key given past the bound counts every time",
         "{" + [] {
             std::string m;
             for (size_t i = 0; i <= kMaxOutsideJsonMembers; ++i)
                 m += (i ? ",\"k\":" : "\"k\":") + std::to_string(i);
             return m;
         }() + "}",
         F::tooManyMembers},
        {"a list of many values", "[" + [] {
             std::string v = "1";
             for (int i = 1; i < 100000; ++i)
                 v += ",1";
             return v;
         }() + "]",
         F::none},
        {"nesting at the bound", deep, F::none},
        {"nesting past it", "[" + deep + "]", F::tooDeep},
        {"a document", R"({"b":1,"a":[1.5,-2,18446744073709551615,"x\"\u00e9\n",null,true],"b":{"c":{}},"d":[]})", F::none},
        {"no JSON", R"({"a":1,})", F::notJson},
        {"text after the value", R"({"a":1} x)", F::notJson},
        {"nothing", "", F::notJson},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BoundedJson decoded = decode(c.text);
        EXPECT_EQ(decoded.failure, c.failure) << decoded.reason;
        if (c.failure != F::none) {
            EXPECT_TRUE(decoded.value.is_discarded());
            EXPECT_FALSE(decoded.reason.empty());
            EXPECT_TRUE(parseBoundedJson(QByteArray::fromStdString(c.text)).is_discarded());
            continue;
        }
        const json ordinary = json::parse(c.text);
        EXPECT_EQ(decoded.value, ordinary);
        EXPECT_EQ(decoded.value.dump(), ordinary.dump()) << "the same members in the same order";
    }
}

// One object of many members once cost the square of its size (an exchange answer of 6.7 MB
// kept the synchronisation busy for minutes); it now costs no more than a list of as many
// values, as it is refused while it is read. Measured against the list in the same run.
TEST(BoundedJson, AnObjectOfManyMembersCostsNoMoreThanAListOfAsManyValues)
{
    constexpr int kMembers = 20000;
    const std::string object = objectOf(kMembers);
    std::string list = object;
    std::replace(list.begin(), list.end(), ':', ',');
    list.front() = '[';
    list.back() = ']';
    ASSERT_EQ(decode(list).failure, BoundedJson::Failure::none);
    const auto best = [](const std::string &text) {
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            decode(text);
            fastest = std::min(fastest, timer.nsecsElapsed());
        }
        return fastest;
    };
    const qint64 listCost = best(list);
    const qint64 objectCost = best(object);
    EXPECT_EQ(decode(object).failure, BoundedJson::Failure::tooManyMembers);
    // Read member by member into an ordered object, it took over 100 times the list.
    EXPECT_LT(double(objectCost) / double(listCost), 5.0) << objectCost << " ns against " << listCost << " ns";
}
