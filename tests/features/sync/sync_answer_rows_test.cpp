#include "features/sync/sync_answer_rows.h"

#include "core/utils/bounded_json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

using namespace tolva;

// Bytes the calling thread holds through operator new while counting is on: what a decoded
// answer keeps, and the most it held on the way.
namespace {
thread_local bool tCounting = false;
thread_local long long tLive = 0;
thread_local long long tPeak = 0;

// The size is kept in front of the block so that delete knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);
} // namespace

void *operator new(std::size_t size)
{
    auto *block = static_cast<char *>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t *>(block) = tCounting ? size : 0;
    if (tCounting) {
        tLive += (long long)size;
        tPeak = std::max(tPeak, tLive);
    }
    return block + kHeader;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    auto *block = static_cast<char *>(p) - kHeader;
    tLive -= (long long)*reinterpret_cast<std::size_t *>(block);
    std::free(block);
}

void operator delete(void *p, std::size_t) noexcept
{
    operator delete(p);
}

// Every form that shares the header: a sanitizer's runtime gives the forms that are not replaced
// blocks without it, which the delete above would then read before their start.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    operator delete(p);
}
void *operator new[](std::size_t size)
{
    return operator new(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}
void operator delete[](void *p) noexcept
{
    operator delete(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    operator delete(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    operator delete(p);
}

namespace {

using Json = nlohmann::ordered_json;

// The rows of `table` as the ordinary decoder sees them: the objects of the data's list.
std::vector<Json> domRows(const Json &answer, const char *table)
{
    std::vector<Json> rows;
    const Json *data = syncMember(answer, "data");
    const Json *list = data ? syncMember(*data, table) : nullptr;
    if (list && list->is_array()) {
        for (const Json &e : *list) {
            if (e.is_object())
                rows.push_back(e);
        }
    }
    return rows;
}

// Each answer decodes as the ordinary decoder reads it: the members outside the data, and per
// table the list's length and its rows, member by member and type by type.
TEST(SyncAnswerRowsTest, RowsAreWhatTheOrdinaryDecoderReads)
{
    const char *const answers[] = {
        R"({"result":"OK","syncDate":17,"data":{"card_stat":[{"card_id":1,"due":1.5,"favourite":true,"n":-3,"big":18446744073709551615}]}})",
        // a member given twice keeps its last value at its first place; names of any case
        R"({"data":{"user_card":[{"id":90000001,"word":"a","id":90000002,"Word":"b"}]},"syncDate":"x","syncDate":"y"})",
        // elements that are not rows count in the list's length; nested values stay as they are
        R"({"data":{"variable":[1,null,{"name":"n","value":{"a":[1,{"b":null}],"c":"é"}},[2],{"name":"m","value":[]}]}})",
        // a table given twice: the last list; a table that is not a list is none; other members are passed
        R"({"data":{"stat":[{"id":1}],"stat":[{"id":2},{"id":3}],"card_stat":{"card_id":1},"other":[{"x":1}]}})",
        // a list that turns into something else, and the data given twice
        R"({"data":{"stat":[{"id":1}]},"data":{"user_category":[{"id":4,"name":"\u0000\n\"q\""},{}],"stat":5}})",
        R"({"data":[{"card_stat":[{"card_id":1}]}],"uid":"u"})",
        R"({"data":{},"syncDate":0,"nbUserCard":"12"})",
        R"({"syncDate":1})",
    };
    for (const char *text : answers) {
        SCOPED_TRACE(text);
        const Json dom = Json::parse(text);
        const auto answer = decodeSyncAnswer(QString::fromUtf8(text));
        ASSERT_NE(answer, nullptr);
        Json head = dom;
        head.erase("data");
        EXPECT_EQ(answer->head, head);
        const Json *data = syncMember(dom, "data");
        EXPECT_EQ(answer->dataHeld, data && data->is_object() && !data->empty());
        for (const SyncTable &table : kSyncTables) {
            const Json *list = data ? syncMember(*data, table.name) : nullptr;
            const SyncAnswerRows *rows = answer->rows(QString::fromLatin1(table.name));
            ASSERT_EQ(rows != nullptr, list && list->is_array()) << table.name;
            if (!rows)
                continue;
            EXPECT_EQ(rows->listSize(), qint64(list->size()));
            const std::vector<Json> expected = domRows(dom, table.name);
            ASSERT_EQ(rows->size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                const Json row = rows->json(i);
                EXPECT_EQ(row, expected[i]);
                EXPECT_EQ(row.dump(), expected[i].dump()) << "member order and number types";
                const Json *key = syncMember(expected[i], table.key);
                EXPECT_EQ(rows->keyText(i), key ? syncKeyText(*key) : std::nullopt);
            }
        }
    }
}

TEST(SyncAnswerRowsTest, WhatNoAnswerIsIsRefused)
{
    std::string wide = R"({"data":{"other":{)";
    for (size_t m = 0; m <= kMaxOutsideJsonMembers; ++m)
        wide += (m ? "," : "") + ("\"m" + std::to_string(m) + "\":0");
    wide += "}}}";
    const std::string deep = R"({"data":{"card_stat":[{"card_id":)" + std::string(80, '[') + std::string(80, ']') + "}]}}";
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"not JSON", QStringLiteral("{\"data\":")},
        {"a list", QStringLiteral("[{\"syncDate\":1}]")},
        {"a text", QStringLiteral("\"OK\"")},
        {"bytes that were not UTF-8", QStringLiteral("{\"syncDate\":\"") + QChar(char16_t(0xdcff)) + QStringLiteral("\"}")},
        {"an object of too many members where no rule reads", QString::fromStdString(wide)},
        {"nested too deep inside a row", QString::fromStdString(deep)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeSyncAnswer(c.text), nullptr) << c.name;
}

// Rows left out (a faulty row): the others keep their values and order, and the list counts an
// element less for each, also when the first or the last row goes.
TEST(SyncAnswerRowsTest, RowsLeftOutLeaveTheOthersAsTheyWere)
{
    auto answer = decodeSyncAnswer(QStringLiteral(
        R"({"data":{"stat":[{"id":1,"name":"a"},2,{"id":3,"name":"c","value":[1]},{"id":4,"name":"d"},{"id":5,"name":"e"}]}})"));
    ASSERT_NE(answer, nullptr);
    SyncAnswerRows &rows = *answer->tables[1];
    ASSERT_EQ(answer->rows(QStringLiteral("stat")), &rows);
    ASSERT_EQ(rows.size(), 4u);
    rows.leaveOut({true, false, false, true});
    EXPECT_EQ(rows.listSize(), 3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.json(0), Json::parse(R"({"id":3,"name":"c","value":[1]})"));
    EXPECT_EQ(rows.json(1), Json::parse(R"({"id":4,"name":"d"})"));
    EXPECT_EQ(rows.keyText(1), QStringLiteral("4"));
    rows.leaveOut({false, true});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.json(0), Json::parse(R"({"id":3,"name":"c","value":[1]})"));
}

struct DecodeCost {
    long long kept = 0; // bytes the decoded answer holds
    long long peak = 0; // the most held while decoding
};

DecodeCost decodeCost(const QString &text)
{
    tLive = tPeak = 0;
    tCounting = true;
    auto answer = decodeSyncAnswer(text);
    const long long kept = tLive;
    tCounting = false;
    EXPECT_NE(answer, nullptr);
    const long long peak = tPeak;
    answer.reset();
    return {kept, peak};
}

// An answer of many rows is held in memory of the order of its own length, whatever its rows'
// length: a row took a hundred bytes and more as JSON objects, even a row of 20 bytes.
TEST(SyncAnswerRowsTest, ManyRowsAreHeldInAboutTheirOwnLength)
{
    const auto answerOf = [](int rows) {
        std::string text = R"({"result":"OK","syncDate":1,"data":{"card_stat":[)";
        for (int i = 0; i < rows; ++i)
            text += (i ? "," : "") + (R"({"card_id":)" + std::to_string(1000000 + i) + "}");
        return QString::fromStdString(text + "]}}");
    };
    // Each row: 20 bytes of text, a member of 16 bytes and the row's start of 4 in the lists, at
    // most twice that while the lists grow.
    constexpr long long kRowText = 20;
    for (const int rows : {2000, 20000}) {
        const DecodeCost cost = decodeCost(answerOf(rows));
        EXPECT_LE(cost.kept, 2 * kRowText * rows) << "bytes kept for " << rows << " rows of " << kRowText << " bytes";
        EXPECT_LE(cost.peak, 3 * kRowText * rows) << "bytes held at the peak of decoding " << rows << " rows";
    }
}

} // namespace
