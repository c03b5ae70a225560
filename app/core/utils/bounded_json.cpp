#include "core/utils/bounded_json.h"

#include <cstring>
#include <vector>

namespace tolva {

bool jsonNestsDeeperThan(const char *p, const char *end, int maxDepth)
{
    int depth = 0;
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            // Skip the string: its end is the first quote not escaped by an odd run of '\'.
            for (;;) {
                const auto *quote = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
                if (!quote)
                    return false;
                const char *b = quote;
                while (b > p && b[-1] == '\\')
                    --b;
                p = quote + 1;
                if ((quote - b) % 2 == 0)
                    break;
            }
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth)
                return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

namespace {

using Json = nlohmann::ordered_json;

// Builds the value as the ordinary decoder does, and stops at the first bound passed.
class BoundedDom {
public:
    BoundedDom(BoundedJson &out, int maxDepth, std::size_t maxMembers)
        : _out(out)
        , _maxDepth(maxDepth)
        , _maxMembers(maxMembers)
    {
    }

    bool null() { return value(Json(nullptr)); }
    bool boolean(bool v) { return value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t &) { return value(Json(v)); }
    bool string(Json::string_t &v) { return value(Json(std::move(v))); }
    bool binary(Json::binary_t &) { return refuse(BoundedJson::Failure::notJson, "binary value"); }
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t &key)
    {
        Open &top = _open.back();
        if (++top.members > _maxMembers)
            return refuse(BoundedJson::Failure::tooManyMembers,
                          "an object holds more than " + std::to_string(_maxMembers) + " members");
        // A linear search, over at most _maxMembers members.
        _slot = &(*top.container)[std::move(key)];
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const Json::exception &error)
    {
        return refuse(BoundedJson::Failure::notJson, error.what());
    }

private:
    struct Open {
        Json *container;
        std::size_t members;
    };

    // Where the next value goes: the root, the end of the open array, or the member just named.
    // A container's address stays valid while it is open: nothing is added to its parent then.
    Json *place(Json &&v)
    {
        if (_open.empty()) {
            _out.value = std::move(v);
            return &_out.value;
        }
        Json &top = *_open.back().container;
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *_slot = std::move(v);
        return _slot;
    }
    bool value(Json &&v)
    {
        place(std::move(v));
        return true;
    }
    bool open(Json::value_t type)
    {
        if (int(_open.size()) >= _maxDepth)
            return refuse(BoundedJson::Failure::tooDeep, "nested deeper than " + std::to_string(_maxDepth) + " levels");
        _open.push_back({place(Json(type)), 0});
        return true;
    }
    bool close()
    {
        _open.pop_back();
        return true;
    }
    bool refuse(BoundedJson::Failure failure, std::string reason)
    {
        _out.failure = failure;
        _out.reason = std::move(reason);
        return false;
    }

    BoundedJson &_out;
    const int _maxDepth;
    const std::size_t _maxMembers;
    std::vector<Open> _open;
    Json *_slot = nullptr;
};

} // namespace

BoundedJson decodeBoundedJson(const char *begin, const char *end, int maxDepth, std::size_t maxMembers)
{
    BoundedJson out;
    // Brackets are counted before decoding too, so that a text that nests too deep is called so
    // even where it breaks the syntax before the decoder reaches the bound.
    if (jsonNestsDeeperThan(begin, end, maxDepth)) {
        out.failure = BoundedJson::Failure::tooDeep;
        out.reason = "nested deeper than " + std::to_string(maxDepth) + " levels";
        out.value = Json(Json::value_t::discarded);
        return out;
    }
    BoundedDom dom(out, maxDepth, maxMembers);
    if (!Json::sax_parse(begin, end, &dom) && out.failure == BoundedJson::Failure::none)
        out.failure = BoundedJson::Failure::notJson;
    if (out.failure != BoundedJson::Failure::none)
        out.value = Json(Json::value_t::discarded);
    return out;
}

nlohmann::ordered_json parseBoundedJson(const QByteArray &text)
{
    return decodeBoundedJson(text.constData(), text.constData() + text.size()).value;
}

} // namespace tolva
