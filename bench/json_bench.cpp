// Outside JSON through the bounded decoder: one object of 200,000 members beside the same bytes
// as a list of 200,000 values, and objects of as many members as the bound lets through beside
// lists of as many values (the most an answer can cost for its length). The ordinary ordered
// decoder on one object of 20,000 members (and its list) shows what an object cost before.

#include "core/utils/bounded_json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace tolva;

namespace {

// `objects` objects of `members` members ({"m0":0,...}), in a list when there are several, and
// the same bytes as lists of single values ("m0:0"): a member's closing quote moves after its
// value.
struct Texts {
    std::string objects;
    std::string lists;
};

Texts textsOf(int objects, int members)
{
    Texts t;
    const bool several = objects > 1;
    if (several) {
        t.objects += '[';
        t.lists += '[';
    }
    for (int o = 0; o < objects; ++o) {
        if (o) {
            t.objects += ',';
            t.lists += ',';
        }
        t.objects += '{';
        t.lists += '[';
        for (int m = 0; m < members; ++m) {
            const std::string key = "m" + std::to_string(m), value = std::to_string(m);
            if (m) {
                t.objects += ',';
                t.lists += ',';
            }
            t.objects += '"' + key + "\":" + value;
            t.lists += '"' + key + ':' + value + '"';
        }
        t.objects += '}';
        t.lists += ']';
    }
    if (several) {
        t.objects += ']';
        t.lists += ']';
    }
    return t;
}

void decodeBounded(benchmark::State &state, const std::string &text, BoundedJson::Failure expected)
{
    for (auto _ : state) {
        BoundedJson decoded = decodeBoundedJson(text.data(), text.data() + text.size());
        if (decoded.failure != expected)
            state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
    state.counters["bytes"] = double(text.size());
}

const Texts &oneObject()
{
    static const Texts t = textsOf(1, 200000);
    return t;
}

// As many objects at the bound as make about the same length.
const Texts &objectsAtTheBound()
{
    static const Texts t = textsOf(200000 / int(kMaxOutsideJsonMembers), int(kMaxOutsideJsonMembers));
    return t;
}

const Texts &ordinaryObject()
{
    static const Texts t = textsOf(1, 20000);
    return t;
}

void BM_BoundedJson_ObjectOf200kMembers(benchmark::State &state)
{
    decodeBounded(state, oneObject().objects, BoundedJson::Failure::tooManyMembers);
}
BENCHMARK(BM_BoundedJson_ObjectOf200kMembers)->Unit(benchmark::kMillisecond);

void BM_BoundedJson_ListOf200kValues(benchmark::State &state)
{
    decodeBounded(state, oneObject().lists, BoundedJson::Failure::none);
}
BENCHMARK(BM_BoundedJson_ListOf200kValues)->Unit(benchmark::kMillisecond);

void BM_BoundedJson_ObjectsAtTheMemberBound(benchmark::State &state)
{
    decodeBounded(state, objectsAtTheBound().objects, BoundedJson::Failure::none);
}
BENCHMARK(BM_BoundedJson_ObjectsAtTheMemberBound)->Unit(benchmark::kMillisecond);

void BM_BoundedJson_ListsOfAsManyValues(benchmark::State &state)
{
    decodeBounded(state, objectsAtTheBound().lists, BoundedJson::Failure::none);
}
BENCHMARK(BM_BoundedJson_ListsOfAsManyValues)->Unit(benchmark::kMillisecond);

void ordinaryDecode(benchmark::State &state, const std::string &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}

void BM_OrderedJson_ObjectOf20kMembers(benchmark::State &state)
{
    ordinaryDecode(state, ordinaryObject().objects);
}
BENCHMARK(BM_OrderedJson_ObjectOf20kMembers)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OrderedJson_ListOf20kValues(benchmark::State &state)
{
    ordinaryDecode(state, ordinaryObject().lists);
}
BENCHMARK(BM_OrderedJson_ListOf20kValues)->Unit(benchmark::kMillisecond);

} // namespace
